// The JSON listing: what the listing shows, as data for web front-ends and scripts.
#pragma once

#include <string>
#include <string_view>

#include "DOSKIT/dos_clock.h"
#include "listing/code_pages.h"
#include "listing/listing.h"
#include "state/run_state.h"
#include "state/settings.h"
#include "textio/print.h"

namespace tolv {

/// One JSON document in UTF-8, every text converted from the code page:
///   {"generated": <ISO 8601 local time>, "areas": [...], "files": n, "bytes": n}
/// with each area {"number", "description", "path", "files", "bytes", "entries"} and
/// each entry, in the listing's order, one of
///   {"name", "file", "size", "date", "description": [lines], "missing": false}
///   {"name", "description": [lines], "missing": true}      (under "/M")
///   {"text": "<the record, its lines joined by LF>"}
/// The description's first line is the entry's; each continuation line follows without
/// its EXTDESC text and the one blank after it. Sizes and dates are always given,
/// whatever NOSIZE and NODATE say; the template blocks and the index are not data.
class JsonListing final : public Listing {
 public:
  /// `generated` is the run's clock. The settings must outlive the listing.
  JsonListing(PrintChannel& out, const Settings& settings, CodePage codePage,
              const ClockReading& generated);

  void Opening() override;
  void Block(BlockKind, const TemplateBlock&, const MacroValues&) override {}
  void IndexLine(int, std::string_view) override {}
  void IndexEnd() override {}
  void AreaStart(int number, const Area& area) override;
  void AreaEnd() override;
  void Entry(std::string_view name, std::string_view description, const FoundFile& file) override;
  void Missing(std::string_view name, std::string_view description) override;
  void Text(std::string_view record) override;
  void Closing() override;

 private:
  void AppendText(std::string_view bytes, std::string& out) const;
  void AppendDescription(std::string_view description);
  void StartEntry();

  PrintChannel& out_;
  const Settings& settings_;
  CodePage codePage_;
  ClockReading generated_;
  int areasWritten_ = 0;
  int areaNumber_ = 0;
  const Area* area_ = nullptr;
  std::string entries_;  // of the current area, written out at its end
  RunTotals totals_;
};

}  // namespace tolv
