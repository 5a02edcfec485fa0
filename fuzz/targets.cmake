# The fuzz targets: each is <name>_fuzz.cc here, with its saved inputs in corpus/<name>/.
set(TOLV_FUZZ_TARGETS
  configuration
  description_file
  template_macros
  number_templates
  dos_patterns
  upload_archive
)
