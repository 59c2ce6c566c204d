// diskintro: the disk-introduction screen.
#include "hosts/run_program.h"
#include "hosts/web/web_page_template.h"
#include "programs/diskintro/diskintro_program.h"

constexpr hosts::ProgramUsage kUsage = {
    "the introduction screen of the distribution disk", "",
    "It takes no words: its command line is ignored. It reads no file; drive C: is\n"
    "the current directory unless --drive names another.",
    nullptr, hosts::WebPageTemplate};

int main(int argc, char** argv) {
  // The assembly is complete before the command line is read, since it is an argument of this
  // call; the result becomes the exit status of the process.
  return hosts::RunProgram(argc, argv, AssembleDiskintro(), kUsage);
}
