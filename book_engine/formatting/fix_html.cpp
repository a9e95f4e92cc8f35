// HTML and text conversion (rule codes 186 and 187).
#include <string>

#include "book_engine/formatting/fix_engine.h"
#include "book_engine/formatting/fix_passes.h"
#include "platform/text/codepage.h"

namespace book {

namespace {

using IndexPtr = std::shared_ptr<const CReplaceIndex>;

// The index is parsed once and shared as const, so the jobs of later rules use it again without
// splitting the texts anew.
IndexPtr MakeIndex(std::string_view sources, std::string_view replacements, char sep, bool caseSensitive) {
  CStringList src, rep;
  CReplaceTable::SplitPairs(sources, replacements, sep, src, rep);
  return std::make_shared<const CReplaceIndex>(src, rep, caseSensitive);
}

// CR and LF are separate pieces, so lone breaks match as well as pairs.
const IndexPtr& LineBreakTable() {
  static const IndexPtr t = MakeIndex("\r|\n", "", '|', false);
  return t;
}

// Both texts hold 19 pieces, matched by position. '|' can be the second byte of a GBK character,
// but the marks used here have second bytes from A1 up, so the split does not hit them.
const IndexPtr& TagEntityTable() {
  static const IndexPtr t = MakeIndex(
      "<p>|<br>|</p>|<tr>|<hr>|</td>|&amp;|&nbsp;|&lt;|&gt;|&quot;|&pound;|&yen;|&#8220;|&#8221;|&#8212;|&sect;|&plusmn;|&deg;",
      plat::text::Utf8ToGbk("\r\n|\r\n|\r\n|\r\n|\r\n| |&| |<|>|\"|￡|￥|“|”|—|§|±|°"), '|', false);
  return t;
}

// Entities written without their semicolon. This list has to run after TagEntityTable: before it,
// "&lt;" would turn into "<;".
const IndexPtr& BareEntityTable() {
  static const IndexPtr t =
      MakeIndex("&amp|&nbsp|&lt|&gt|&quot|&pound|&yen|&#8220|&#8221|&#8212|&sect|&plusmn|&deg",
                plat::text::Utf8ToGbk("&| |<|>|\"|￡|￥|“|”|—|§|±|°"), '|', false);
  return t;
}

const IndexPtr& EscapeTable() {
  static const IndexPtr t = MakeIndex("&| |\t|<|>|\"", "&amp;|&nbsp;|&nbsp;&nbsp;&nbsp;&nbsp;|&lt;|&gt;|&quot;", '|', true);
  return t;
}

// P appears twice on purpose of order: by the CSS cascade the later rule sets size, line height
// and font, while the 2em indent of the first still applies.
const std::string& BuiltInStyleRules() {
  static const std::string rules = [] {
    const char* const utf8[][2] = {
        {"P", "TEXT-INDENT: 2em; FONT-FAMILY: \"宋体\""},
        {".title", "FONT-WEIGHT: bold; FONT-SIZE: 18pt; COLOR: #ff6666; TEXT-INDENT: 2em; FONT-FAMILY: \"楷体_GB2312\""},
        {".title2", "FONT-WEIGHT: bold; FONT-SIZE: 14pt; COLOR: #ff6666; FONT-FAMILY: \"宋体\""},
        {".booktitle", "FONT-WEIGHT: bold; FONT-SIZE: 16pt; FONT-FAMILY: \"楷体_GB2312\""},
        {".authorname", "FONT-SIZE: 12pt; FONT-FAMILY: \"宋体\""},
        {".headtitle", "FONT-SIZE: 10pt; FONT-FAMILY: \"楷体_GB2312\""},
        {".parttitle", "FONT-SIZE: 12pt; FONT-FAMILY: \"楷体_GB2312\""},
        {".paraword", "FONT-SIZE: 12pt; LINE-HEIGHT: 16pt; FONT-FAMILY: \"宋体\""},
        {"BODY", "FONT-SIZE: 10pt; FONT-FAMILY: \"宋体\""},
        {"PRE", "FONT-SIZE: 12pt; LINE-HEIGHT: 16pt; FONT-FAMILY: \"宋体\""},
        {"BR", "FONT-SIZE: 12pt; LINE-HEIGHT: 16pt; FONT-FAMILY: \"宋体\""},
        {"P", "FONT-SIZE: 10pt; LINE-HEIGHT: 16pt; FONT-FAMILY: \"宋体\""},
        {"TABLE", "FONT-SIZE: 12pt; FONT-FAMILY: \"宋体\""},
        {"TD", "FONT-SIZE: 10pt; FONT-FAMILY: \"宋体\""},
        {"A:visited", "COLOR: black; TEXT-DECORATION: none"},
        {"A:link", "COLOR: black; TEXT-DECORATION: none"},
        {"A:hover", "BACKGROUND-COLOR: #ffcccc; TEXT-DECORATION: underline"},
    };
    std::string out;
    for (const auto& r : utf8) out += std::string(r[0]) + " {\t" + plat::text::Utf8ToGbk(r[1]) + "}\r\n";
    return out;
  }();
  return rules;
}

std::string BuiltInHead(const std::string& title) {
  return "<HTML><HEAD><TITLE>Quillo ruzoz - " + title + "</TITLE>\r\n" +
         "<META http-equiv=Content-Type content=\"text/html; CHARSET=gb2312\">\r\n"
         "<META http-equiv=Content-Language content=zh-CN>\r\n"
         "</HEAD>\r\n"
         "<style>\r\n" +
         BuiltInStyleRules() +
         "</style>\r\n"
         "<BODY text=#000000 bgColor=#ffffed>\r\n";
}

}  // namespace

int CFixEngine::HtmlToText() {
  CFixPasses passes(*this);
  // 1. The first preformatted block of the page as it came in.
  std::string kept;
  bool hasPre = false;
  {
    SpanJob pre;
    InitSpanJob(pre, "<pre>", "</pre>", "");
    CReplaceTable table;
    if (table.FindSpan(pre)) {
      // Copied out because the passes that follow rewrite the text in which the block was found.
      kept.assign(pre.Text + pre.FoundStart, static_cast<size_t>(pre.FoundEnd - pre.FoundStart));
      hasPre = true;
    }
  }
  // Next starts each pass after the first and After takes the pass's result; a pass added here
  // needs both calls.
  auto span = [&](std::string_view a, std::string_view b, std::string_view r) {
    passes.Next();
    SpanJob job;
    InitSpanJob(job, a, b, r);
    passes.After(ReplaceSpans(job));
  };
  auto list = [&](const IndexPtr& index) {
    passes.Next();
    ReplaceJob job;
    job.Index = index;
    // Agrees with the flag the indexes passed to this helper were built with.
    job.CaseSensitive = 0;
    passes.After(ReplaceByTable(job));
  };
  // 2. Blanks and tabs at both ends of every line.
  passes.After(TrimParagraphSpaces(kBothEnds, kBlank | kTab));
  // Tags with attributes shrink to their bare form, the only form TagEntityTable lists: "<p
  // align=left>" becomes "<p>". The blank in "<p " keeps "<pre>" from matching.
  span("<p ", ">", "<p>");
  span("<hr ", ">", "<hr>");
  span("<br ", ">", "<br>");
  // Title, style and script go together with their contents; the last pass takes away only what
  // stands between "<" and ">" and would leave those contents as text.
  span("<title>", "</title>", "");
  span("<STYLE", "</STYLE>", "");
  span("<script", "</script>", "");
  // The page's own line breaks must go before the tags are turned into breaks; in the other order
  // the new breaks would be deleted too.
  list(LineBreakTable());
  list(TagEntityTable());
  list(BareEntityTable());
  // The kept block returns after the break and entity passes, so its own line breaks survive them.
  // The tag pass below still runs over it.
  if (hasPre) span("<pre>", "</pre>", kept);
  span("<", ">", "");
  return passes.Finish();
}

int CFixEngine::TextToHtml(const FixRule& rule) {
  CFixPasses passes(*this);
  {
    ReplaceJob job;
    job.Index = EscapeTable();
    job.CaseSensitive = 1;
    passes.After(ReplaceByTable(job));
  }
  passes.Next();
  // The escaping has to come first, or these inserted tags would themselves become "&lt;br&gt;".
  passes.After(InsertAtParagraphs("<br>", true));
  passes.Next();
  // With Int3 equal to 1, Str1 is the whole head; otherwise it is only the title inside the
  // built-in head. Str2 follows in both cases.
  std::string head = rule.Int3 == 1 ? rule.Str1 : BuiltInHead(rule.Str1);
  head += rule.Str2;
  std::string_view body = Source->View();
  // The body ends at the first 0 byte, if there is one.
  if (auto z = body.find('\0'); z != std::string_view::npos) body = body.substr(0, z);
  // BuiltInHead opens no table, so the tags closed here can be opened only by Str1 or Str2.
  static const std::string tableEnd = "</td></tr></table>\r\n";
  static const std::string pageEnd = "\r\n</body>\r\n</html>\r\n";
  int d = 0;
  // One reservation for the whole page, with one byte more for the 0 that EndOutput writes.
  Destination->Reserve(static_cast<int>(head.size() + body.size() + tableEnd.size() + rule.Str3.size() + pageEnd.size() + 1));
  AppendBytes(d, head);
  AppendBytes(d, body);
  AppendBytes(d, tableEnd);
  AppendBytes(d, rule.Str3);
  AppendBytes(d, pageEnd);
  EndOutput(d);
  // The page end is added even to an empty text, so the rule always counts as a change, and
  // RunRule takes Destination as the result.
  return 1;
}

}  // namespace book
