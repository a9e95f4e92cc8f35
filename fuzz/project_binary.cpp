// The binary project file: the input is a whole .proj file.
#include "book_engine/project_files/project_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::InputFile("book.proj", data, size);
  book::CBookSettings settings;
  book::ChapterList chapters;
  book::CProjectFile().ReadProject(path, settings, chapters);
  return 0;
}
