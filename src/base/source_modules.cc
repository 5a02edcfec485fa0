/*
 * Holds the constant table that gives a source file the module name its failure reports show.
 * ModuleOf cuts the folder off the path of the failing statement and compares the rest with the
 * entries one by one, so "sort_range.cc" gives "QUICKSTR" wherever the file lies. The match is
 * exact, upper and lower case included, and the first hit decides; a file name therefore has to be
 * unique across all folders. A name not found falls back to the main module without any error,
 * which would hide a forgotten entry. Headers are listed too, because a failing statement may
 * stand in inline code.
 */
#include "base/failure.h"
#include "base/version.h"

namespace tolv {
namespace {

// The names are padded with blanks to 8 characters, the width of the main module's name, so that
// reports keep their form: "DOSKIT" and "SEARCH" take two blanks each, "QUICKSTR" none. The main
// module's name is not spelled out here; it comes from the version, so a new version changes the
// entries that use it without an edit to the table.
constexpr std::string_view kDoskit = "DOSKIT  ";
constexpr std::string_view kQuickstr = "QUICKSTR";
constexpr std::string_view kSearch = "SEARCH  ";

// Every source file, with its module. A new file is added here with the module its
// reports are to name; the test suite holds this table against the files of src/.
constexpr SourceModule kSourceModules[] = {
    // DOSKIT/
    {"child_process.cc", kDoskit},
    {"child_process.h", kDoskit},
    {"directory_cache.cc", kDoskit},
    {"directory_cache.h", kDoskit},
    {"directory_search.cc", kDoskit},
    {"directory_search.h", kDoskit},
    {"dos_clock.cc", kDoskit},
    {"dos_clock.h", kDoskit},
    {"dos_names.cc", kDoskit},
    {"dos_names.h", kDoskit},
    {"dos_paths.cc", kDoskit},
    {"dos_paths.h", kDoskit},
    {"host_paths.cc", kDoskit},
    {"host_paths.h", kDoskit},
    {"local_time.cc", kDoskit},
    {"local_time.h", kDoskit},
    {"terminal.cc", kDoskit},
    {"terminal.h", kDoskit},
    {"worker_pool.cc", kDoskit},
    {"worker_pool.h", kDoskit},
    // areas/
    {"area_directory.cc", kMainModule},
    {"area_directory.h", kMainModule},
    {"description_file.cc", kMainModule},
    {"description_file.h", kMainModule},
    {"long_names.cc", kMainModule},
    {"long_names.h", kMainModule},
    {"name_table.h", kMainModule},
    {"scan_pass.cc", kMainModule},
    {"scan_pass.h", kMainModule},
    {"update_pass.cc", kMainModule},
    {"update_pass.h", kMainModule},
    {"upload_description.cc", kMainModule},
    {"upload_description.h", kMainModule},
    // areas/QUICKSTR/
    {"sort_range.cc", kQuickstr},
    {"sort_range.h", kQuickstr},
    // areas/SEARCH/
    {"search_sorted.cc", kSearch},
    {"search_sorted.h", kSearch},
    // base/
    {"ascii.h", kMainModule},
    {"failure.cc", kMainModule},
    {"failure.h", kMainModule},
    {"source_modules.cc", kMainModule},
    {"version.h", kMainModule},
    // listing/
    {"ansi_attributes.cc", kMainModule},
    {"ansi_attributes.h", kMainModule},
    {"code_pages.cc", kMainModule},
    {"code_pages.h", kMainModule},
    {"date_column.cc", kMainModule},
    {"date_column.h", kMainModule},
    {"html_listing.cc", kMainModule},
    {"html_listing.h", kMainModule},
    {"iso_time.cc", kMainModule},
    {"iso_time.h", kMainModule},
    {"json_listing.cc", kMainModule},
    {"json_listing.h", kMainModule},
    {"listing.h", kMainModule},
    {"listings.cc", kMainModule},
    {"listings.h", kMainModule},
    {"new_files_filter.cc", kMainModule},
    {"new_files_filter.h", kMainModule},
    {"size_units.cc", kMainModule},
    {"size_units.h", kMainModule},
    {"template_blocks.cc", kMainModule},
    {"template_blocks.h", kMainModule},
    {"text_escapes.cc", kMainModule},
    {"text_escapes.h", kMainModule},
    {"text_listing.cc", kMainModule},
    {"text_listing.h", kMainModule},
    {"utf8_conversion.cc", kMainModule},
    {"utf8_conversion.h", kMainModule},
    {"utf8_listing.cc", kMainModule},
    {"utf8_listing.h", kMainModule},
    // run/
    {"command_line.cc", kMainModule},
    {"command_line.h", kMainModule},
    {"configuration.cc", kMainModule},
    {"configuration.h", kMainModule},
    {"failure_report.cc", kMainModule},
    {"failure_report.h", kMainModule},
    {"listing_names.cc", kMainModule},
    {"listing_names.h", kMainModule},
    {"main.cc", kMainModule},
    {"program_run.cc", kMainModule},
    {"program_run.h", kMainModule},
    // state/
    {"run_options.h", kMainModule},
    {"run_state.h", kMainModule},
    {"settings.h", kMainModule},
    // textio/
    {"archive_member.cc", kMainModule},
    {"archive_member.h", kMainModule},
    {"console.cc", kMainModule},
    {"console.h", kMainModule},
    {"diagnostics.cc", kMainModule},
    {"diagnostics.h", kMainModule},
    {"field_input.cc", kMainModule},
    {"field_input.h", kMainModule},
    {"file_channel.cc", kMainModule},
    {"file_channel.h", kMainModule},
    {"format_template.cc", kMainModule},
    {"format_template.h", kMainModule},
    {"os_file.cc", kMainModule},
    {"os_file.h", kMainModule},
    {"print.cc", kMainModule},
    {"print.h", kMainModule},
    {"unified_diff.cc", kMainModule},
    {"unified_diff.h", kMainModule},
};

}  // namespace

// The span points at the table itself, which is built at compile time and lives as long as the
// program. Callers may therefore keep the span, or the texts of its entries, without copying them,
// and may ask for it at any moment of the run, even before main begins. Its length is taken from
// the array, so a new entry needs no count changed.
std::span<const SourceModule> SourceModules() { return kSourceModules; }

}  // namespace tolv
