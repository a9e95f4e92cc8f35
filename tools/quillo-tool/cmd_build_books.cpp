// build chm|txt|tidy PROJECT: the CHM book, the TXT book and the tidy job.
#include "book_engine/builders/chm/chm_builder.h"
#include "book_engine/builders/tidy/tidy_job.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "tools/quillo-tool/build_jobs.h"

using namespace book;

namespace {

tool::BuildJob chm{"chm", &BuildChmThread};
tool::BuildJob txt{"txt", &BuildTxtThread};
tool::BuildJob tidy{"tidy", &TidyProjectThread};

}  // namespace
