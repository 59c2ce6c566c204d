// Prints the headless tour of studymenu for the command line: the --keys timeline on the
// first line, the tour's virtual time in seconds on the second. bench/run_ptyperf.sh times
// the real program with it.
#include <cstdio>
#include <exception>

#include "bench/studymenu_tour.h"

int main() {
  try {
    const bench::Tour tour = bench::BuildTour(bench::StudiesDirectory());
    std::printf("%s\n%.6f\n", tour.keys.c_str(), static_cast<double>(tour.virtual_micros) * 1e-6);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tour_keys: %s\n", e.what());
    return 1;
  }
}
