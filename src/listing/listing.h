// A listing receives the lines of the run, in the order the run makes them, and
// renders them into its file: the plain and the ANSI listing are two renderings of
// the same lines.
#pragma once

#include <string_view>

#include "DOSKIT/directory_cache.h"
#include "listing/template_blocks.h"
#include "state/settings.h"

namespace tolv {

/// Which of the four template blocks a block line comes from.
enum class BlockKind { kHeader, kDirHeader, kDirFooter, kFooter };

/// The file that an entry of FILES.BBS names, as the directory search found it.
struct FoundFile {
  std::string_view realName;
  const FileStatus& status;
};

class Listing {
 public:
  virtual ~Listing() = default;

  /// Right after the listing is opened.
  virtual void Opening() = 0;
  /// The lines of a template block, with their macros as the run holds them now.
  virtual void Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) = 0;
  /// One line of the area index (LISTAREAS).
  virtual void IndexLine(int number, std::string_view description) = 0;
  /// After the last index line.
  virtual void IndexEnd() = 0;
  /// An area begins (before its DIRHEADER) and ends (after its DIRFOOTER).
  virtual void AreaStart(int /*number*/, const Area& /*area*/) {}
  virtual void AreaEnd() {}
  /// An entry whose file was found. `name` is as written in FILES.BBS; the description
  /// holds the CR LF of joined continuation lines.
  virtual void Entry(std::string_view name, std::string_view description,
                     const FoundFile& file) = 0;
  /// An entry whose file is missing, under "/M".
  virtual void Missing(std::string_view name, std::string_view description) = 0;
  /// A record of FILES.BBS that lists no file, as it was read.
  virtual void Text(std::string_view record) = 0;
  /// After the FOOTER block: the last lines of the listing.
  virtual void Closing() = 0;
};

}  // namespace tolv
