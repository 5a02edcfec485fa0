/*
 * Fills in the "!" macros of configured lines and prints the result. MacroValuesOf takes a
 * snapshot of the run's numbers, and WriteTemplateLine walks the text from one "!" to the next,
 * printing the plain stretch before it and then the macro's value.
 */
#include "listing/template_blocks.h"

#include "base/ascii.h"

namespace tolv {

MacroValues MacroValuesOf(const RunState& run) {
  MacroValues values;
  values.areaCount = run.settings.areaCount();
  values.currentArea = run.currentArea;
  // Area numbers start at 1; with a number outside the list, description and path stay empty. Both
  // are views into the run's settings, which must outlive the values.
  if (run.currentArea >= 1 && run.currentArea <= run.settings.areaCount()) {
    const Area& area = run.settings.areas[static_cast<std::size_t>(run.currentArea - 1)];
    values.description = area.description;
    values.path = area.path;
  }
  values.totals = run.totals;
  return values;
}

void WriteTemplateLine(PrintChannel& listing, std::string_view text, const MacroValues& values) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t bang = text.find('!', start);
    PrintText(listing, text.substr(start, bang == std::string_view::npos ? bang : bang - start));
    if (bang == std::string_view::npos) break;
    // Steps over the "!" and its letter: in "A!Cb" the "!" is at 1, so the next search starts at
    // 3, the "b".
    start = bang + 2;
    if (bang + 1 == text.size()) break;
    char macro = text[bang + 1];
    switch (UpperCaseByte(macro)) {
      case 'A':
        PrintText(listing, DateText(values.readClock()));
        break;
      case 'B':
        PrintText(listing, TimeText(values.readClock()));
        break;
      case 'C':
        PrintInteger(listing, values.areaCount);
        break;
      case 'D':
        PrintInteger(listing, values.currentArea);
        break;
      case 'E':
        PrintText(listing, values.description);
        break;
      case 'F':
        PrintText(listing, values.path);
        break;
      case 'G':
        break;
      case 'H':
        PrintInteger(listing, values.totals.areaFiles);
        break;
      case 'I':
        PrintInteger(listing, values.totals.areaBytes);
        break;
      case 'J':
        PrintInteger(listing, values.totals.runFiles);
        break;
      case 'K':
        PrintInteger(listing, values.totals.runBytes);
        break;
      default:
        // This is also how "!!" prints a single "!".
        PrintText(listing, std::string_view(&text[bang + 1], 1));
        break;
    }
  }
  PrintText(listing, "", Ending::kEndLine);
}

}  // namespace tolv
