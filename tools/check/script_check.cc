/*
 * Runs the passes over a script and formats what they find. The line checks come first, then the
 * flow is followed; its result feeds both the report on unreached lines and the check of
 * positions, so it must be ready before them. All passes add to one Findings list, which is sorted
 * at the end.
 */
#include "tools/check/script_check.h"

#include "tools/check/check_flow.h"
#include "tools/check/check_lines.h"
#include "tools/check/check_model.h"
#include "tools/check/check_places.h"

namespace check {
namespace {

// Runs of lines that no flow reaches, one warning each. The end line at the script's end
// is required, so it is not counted.
void ReportUnreached(const Script& script, const Flow& flow, Findings& f) {
  // The empty script is handled apart, since size() - 1 would wrap around to a huge number.
  const size_t last = script.size() == 0 ? 0 : script.size() - 1;
  for (size_t i = 0; i < last;) {
    if (flow.reached[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end + 1 < last && !flow.reached[end + 1]) ++end;
    f.Warning(i, 0,
              end == i ? "no flow reaches this line"
                       : "no flow reaches lines " + std::to_string(i + 1) + " to " +
                             std::to_string(end + 1));
    i = end + 1;
  }
}

}  // namespace

std::vector<Finding> CheckScript(std::span<const uint8_t> image, const CheckSetting& setting) {
  const Script script(image);
  Findings findings;
  for (size_t i = 0; i < script.size(); ++i) CheckLine(script, i, setting, findings);
  const Flow flow = FollowFlow(script, findings);
  ReportUnreached(script, flow, findings);
  for (size_t i = 0; i < script.size(); ++i) {
    // An unreached line has no window state from the flow, so it gets an unknown one and is
    // measured against the page.
    CheckPlaces(script, i, flow.reached[i] ? flow.windows[i] : WindowState{false, {}}, setting,
                findings);
  }
  return findings.Take();
}

std::string FormatFinding(const std::string& file, const Finding& finding) {
  return file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
         (finding.severity == Severity::kError ? "error: " : "warning: ") + finding.what;
}

}  // namespace check
