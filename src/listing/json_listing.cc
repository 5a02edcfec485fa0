/*
 * Writes the document in pieces: Opening starts the areas array, AreaEnd writes one whole area,
 * and Closing ends the array and adds the run's totals. Between AreaStart and AreaEnd the entries
 * gather as finished JSON text in entries_, because the area's counts stand before them in the
 * output and are known only at its end. The calls must come in that order, as the brackets opened
 * by one are closed by another.
 */
#include "listing/json_listing.h"

#include "listing/iso_time.h"
#include "listing/text_escapes.h"
#include "listing/utf8_conversion.h"

namespace tolv {

JsonListing::JsonListing(PrintChannel& out, const Settings& settings, CodePage codePage,
                         const ClockReading& generated)
    : out_(out), settings_(settings), codePage_(codePage), generated_(generated) {}

// Appends a quoted string to out. The converter is new for each text and finished at once, so no
// state carries over from one string to the next.
void JsonListing::AppendText(std::string_view bytes, std::string& out) const {
  std::string utf8;
  Utf8Conversion conversion(codePage_);
  conversion.Convert(bytes, utf8);
  conversion.Finish(utf8);
  AppendJsonString(utf8, out);
}

void JsonListing::Opening() {
  std::string text = "{\n  \"generated\": ";
  AppendJsonString(IsoLocalTime(generated_), text);
  text += ",\n  \"areas\": [";
  out_.Write(text);
}

void JsonListing::AreaStart(int number, const Area& area) {
  areaNumber_ = number;
  // Only the address is kept, so the area must stay alive until AreaEnd has read its description
  // and path.
  area_ = &area;
  entries_.clear();
  totals_.areaFiles = 0;
  totals_.areaBytes = 0;
}

void JsonListing::AreaEnd() {
  // A call with no area open writes nothing, so it cannot add a stray object.
  if (area_ == nullptr) return;
  // The comma goes before an area, not after it, because the last one is not known in advance.
  std::string text = areasWritten_++ == 0 ? "\n" : ",\n";
  text += "    {\n      \"number\": " + std::to_string(areaNumber_);
  text += ",\n      \"description\": ";
  AppendText(area_->description, text);
  text += ",\n      \"path\": ";
  AppendText(area_->path, text);
  text += ",\n      \"files\": " + std::to_string(totals_.areaFiles);
  text += ",\n      \"bytes\": " + std::to_string(totals_.areaBytes);
  text += ",\n      \"entries\": [";
  text += entries_;
  text += entries_.empty() ? "]\n    }" : "\n      ]\n    }";
  out_.Write(text);
  totals_.AddAreaToRun();
  area_ = nullptr;
}

void JsonListing::StartEntry() { entries_ += entries_.empty() ? "\n        {" : ",\n        {"; }

// The first line, then each continuation line without the EXTDESC text and one blank.
void JsonListing::AppendDescription(std::string_view description) {
  entries_ += "\"description\": [";
  const std::string_view marker = settings_.extDescMarker;
  // With the marker "|", the text "Tool", CR LF, "| more" gives ["Tool", "more"]. An empty
  // description still gives one empty string.
  for (bool first = true;; first = false) {
    const std::size_t end = description.find("\r\n");
    std::string_view line = description.substr(0, end);
    if (!first) {
      entries_ += ", ";
      if (line.starts_with(marker)) line.remove_prefix(marker.size());
      // Taken after the marker, and only one blank, so deeper indentation survives.
      if (line.starts_with(' ')) line.remove_prefix(1);
    }
    AppendText(line, entries_);
    if (end == std::string_view::npos) break;
    description.remove_prefix(end + 2);
  }
  entries_ += "]";
}

void JsonListing::Entry(std::string_view name, std::string_view description,
                        const FoundFile& file) {
  // Only found files are counted; Missing and Text leave the totals alone.
  totals_.CountFile(file.status.size);
  StartEntry();
  entries_ += "\"name\": ";
  AppendText(name, entries_);
  entries_ += ", \"file\": ";
  AppendText(file.realName, entries_);
  entries_ += ", \"size\": " + std::to_string(file.status.size);
  entries_ += ", \"date\": ";
  AppendJsonString(IsoLocalTime(file.status), entries_);
  entries_ += ", ";
  AppendDescription(description);
  entries_ += ", \"missing\": false}";
}

void JsonListing::Missing(std::string_view name, std::string_view description) {
  StartEntry();
  entries_ += "\"name\": ";
  AppendText(name, entries_);
  entries_ += ", ";
  AppendDescription(description);
  entries_ += ", \"missing\": true}";
}

void JsonListing::Text(std::string_view record) {
  StartEntry();
  entries_ += "\"text\": ";
  AppendText(record, entries_);
  entries_ += "}";
}

void JsonListing::Closing() {
  // With no areas the bracket closes directly, giving "[]".
  std::string text = areasWritten_ == 0 ? "]" : "\n  ]";
  text += ",\n  \"files\": " + std::to_string(totals_.runFiles);
  text += ",\n  \"bytes\": " + std::to_string(totals_.runBytes);
  text += "\n}\n";
  out_.Write(text);
}

}  // namespace tolv
