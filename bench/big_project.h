// The 100,000-chapter binary project that the project-open benchmarks read, the plain read
// they are set beside, and the heap figure they report. Header only: each benchmark is a program of its own.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "book_engine/project_files/project_file.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace bench {

constexpr int kBigProjectChapters = 100000;

// A project of kBigProjectChapters chapters in a temporary folder; with filesFolder, the
// chapters' files sit in it (the first withFiles of them exist, so that a size shows).
struct BigProject {
  plat::fs::TempDir dir;
  std::string path = dir.Join("big.proj");
  BigProject(const char* tempName, bool projectPathSet, const std::string& separator, int withFiles)
      : dir(tempName) {
    plat::fs::MakeDirs(dir.Join("big_files"));
    book::CBookSettings s;
    if (projectPathSet) s.ProjectPath = path;
    s.BookTitle = plat::text::G(u8"十万章");
    book::ChapterList chapters;
    chapters.reserve(kBigProjectChapters);
    for (int i = 1; i <= kBigProjectChapters; ++i) {
      book::ChapterItem c;
      c.Index = i;
      c.Title = c.OrigTitle = plat::text::G(u8"第") + std::to_string(i) + plat::text::G(u8"章 山路弯弯");
      c.FileName = "big_files" + separator + std::to_string(i) + ".htm";
      c.OrigPath = "http://127.0.0.1/book/" + std::to_string(i) + ".htm";
      if (i <= withFiles) plat::fs::WriteFileAtomic(dir.Join(c.FileName), std::string(1500, 'x'));
      chapters.push_back(std::move(c));
    }
    book::CProjectFile().WriteProject(path, s, chapters);
  }
};

// The heap bytes in use (the allocator's own count: freed memory that the process keeps
// does not count).
inline double HeapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// The plain read of the project file, the figure the opens are set beside.
inline void ReadProjectBytes(benchmark::State& state, const BigProject& project) {
  for (auto _ : state) {
    std::string bytes;
    plat::fs::ReadFile(project.path, bytes, 1ull << 30);
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace bench
