// The screens the benchmarks draw on: the study menu as its script writes it, and a
// 64 KiB study text on a memory drive.
#pragma once

#include <string>

#include "pc/machine.h"

namespace bench {

// The study menu's window, frame and items, as its script writes them, and its menu line.
inline constexpr const char* kStudyMenuLines[] = {
    "`114,2,72,10",
    "=A0,3,15,2",
    "5A,,,,2",
    "NA2,2,a Study One        QZ1",
    "NA2,39,g Study Seven      QZ7",
    "NA3,2,b Study Two        QZ2",
    "NA3,39,h Study Eight      QZ8",
    "NA4,2,c Study Three      QZ3",
    "NA4,39,i Study Nine       QZ9",
    "NA5,2,d Study Four       QZ4",
    "NA5,39,j Study Ten        QZA",
    "NA6,2,e Study Five       QZ5",
    "NA6,39,q EXIT to Dos",
    "NA7,2,f Study Six        QZ6",
    "NA7,39,x EXIT to Dos",
};
inline constexpr const char* kStudyMenuCommand = "KA2,2,37,6,2,,15,,";

// 1024 numbered lines of words, 62 characters and CR LF each: 65536 bytes, of which the
// viewer takes 65535. Each line differs from the next all along, as a real text does.
std::string SixtyFourKiBText();

// A machine whose drive C: holds STUDY.TXT, the 64 KiB text.
pc::MachineConfig WithStudyFile();

}  // namespace bench
