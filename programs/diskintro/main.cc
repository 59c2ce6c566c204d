// diskintro: the disk-introduction screen.
#include "hosts/run_program.h"
#include "programs/diskintro/diskintro_program.h"

constexpr hosts::ProgramUsage kUsage = {"the introduction screen of the distribution disk", "",
                                        "It takes no words: its command line is ignored."};

int main(int argc, char** argv) {
  return hosts::RunProgram(argc, argv, AssembleDiskintro(), kUsage);
}
