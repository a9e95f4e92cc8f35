#pragma once
// Binary resources compiled into the programs, found by their numbers: the JAR reader template
// archives 29001 (Vorn), 29003 (EBOOK), 29013 (JAVABOOK) and 29014 (Tarnbook).
#include <string_view>

// The bytes of resource `number`; empty when there is no such resource.
std::string_view FindBinResource(int number);
