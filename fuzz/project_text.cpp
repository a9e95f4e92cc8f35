// The project loader's other forms: a text project (.proj), an index block (.index) and a
// package (.qupak, a ZIP archive with index.ppr). The first byte chooses the form, the
// rest is the file.
#include "book_engine/records/book_settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"book.proj", "book.index", "book.qupak"};
  const char* name = kNames[fuzz::TakeByte(data, size) % 3];
  book::CBookSettings settings;
  settings.ProjectPath = fuzz::InputFile(name, data, size);
  book::ChapterList chapters;
  settings.LoadProject(chapters);
  return 0;
}
