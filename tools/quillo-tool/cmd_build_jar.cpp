// build jar PROJECT: the JAR phone book, with the reader programs compiled into the tool.
#include "book_engine/builders/jar/jar_builder.h"
#include "resources/bin_resources.h"
#include "tools/quillo-tool/build_jobs.h"

using namespace book;

namespace {

int RunJarJob(BuildParams& params) {
  SetJarTemplateSource(&FindBinResource);
  return BuildJarThread(params);
}

tool::BuildJob jar{"jar", &RunJarJob};

}  // namespace
