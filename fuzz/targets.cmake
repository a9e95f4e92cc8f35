# The fuzz targets, one per line: NAME builds fuzz/NAME.cpp (which defines
# LLVMFuzzerTestOneInput) into NAME_fuzz, seeded from fuzz/corpus/NAME/. Adding a target is
# adding its source, its seeds and one line here (see fuzz/README.md).
set(QUILLO_FUZZ_TARGETS
  project_binary   # the binary project file
  project_text     # text projects, packages (.qupak) and index blocks
  index_file       # the downloader's link-list index file
  index_round_trip # the link-list writer, read back: every kept link in place
  ini_file         # INI files (QuConfig.ini and the others)
  registry_store   # the registry store (registry.ini)
  zip_reader       # the ZIP reader (packages, template archives)
  http_head        # the HTTP response head, Content-Range, dates, lengths
  chunked_body     # chunked response bodies
  socks_reply      # SOCKS4 and SOCKS5 replies
  ftp_reply        # FTP reply lines and codes
  url              # URLs, links and redirect targets
  format_rules     # the formatting engine: rules and parameters, then the text
  page_links       # a fetched page's title and links
  native_message   # QuJarGetHost's native messages: frames, JSON, the calls
)
