// UI texts are GBK byte strings; they become QString only at a widget.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/text/codepage.h"

namespace fw {

// A widget text from GBK bytes, and GBK bytes from a widget text ('?' for what GBK lacks).
QString Qs(std::string_view gbk);
std::string Gbk(const QString& text);
// GBK bytes from a UTF-8 source literal, for resource tables: G(u8"退出(&E)").
using plat::text::G;

}  // namespace fw
