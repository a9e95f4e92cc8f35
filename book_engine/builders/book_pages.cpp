/*
 * Assembles the HTML of a book's contents page and about page by joining strings, without touching
 * files. Both page builders begin with BuildPageHead, which leaves BODY open, add the banner, put
 * their own content around the shared information table, and end with the footer and the closing
 * BODY and HTML tags. Chinese literals pass through G, while titles, names and addresses from the
 * settings and credits are joined byte for byte, so they must arrive in GBK.
 */
#include "book_engine/builders/book_pages.h"

#include <cstdio>

#include "book_engine/builders/book_clock.h"
#include "book_engine/text/text_utils.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace book {

namespace {

using plat::text::G;

// The given size reaches BODY, TABLE, TD and the second P rule; the title classes, PRE and BR keep
// fixed sizes.
std::string StyleSheet(const std::string& size) {
  struct Rule { const char* selector; std::string decl; bool blank; };
  const std::string song = G("FONT-FAMILY: \"宋体\"");
  const std::string kai = G("FONT-FAMILY: \"楷体_GB2312\"");
  // Order matters here. P stands twice and both rules apply: the later one adds size and line
  // height, and the indent of the first survives because the later one does not set it. A:hover
  // must stay behind A:visited and A:link, since among equally specific rules the last wins and
  // the underline would otherwise not appear.
  const Rule rules[] = {
      {"P", "TEXT-INDENT: 2em; " + song, false},
      {".title", "FONT-WEIGHT: bold; FONT-SIZE: 18pt; COLOR: #ff6666; TEXT-INDENT: 2em; " + kai, false},
      {".title2", "FONT-WEIGHT: bold; FONT-SIZE: 14pt; COLOR: #ff6666; " + song, false},
      {".booktitle", "FONT-WEIGHT: bold; FONT-SIZE: 16pt; " + kai, false},
      {".authorname", "FONT-SIZE: 12pt; " + song, false},
      {".headtitle", "FONT-SIZE: 10pt; " + kai, false},
      {".parttitle", "FONT-SIZE: 12pt; " + kai, false},
      {".paraword", "FONT-SIZE: 12pt; LINE-HEIGHT: 16pt; " + song, false},
      {"BODY", "FONT-SIZE: " + size + "; " + song, false},
      {"PRE", "FONT-SIZE: 12pt; LINE-HEIGHT: 16pt; " + song, false},
      {"BR", "FONT-SIZE: 12pt; LINE-HEIGHT: 16pt; " + song, false},
      {"P", "FONT-SIZE: " + size + "; LINE-HEIGHT: 16pt; " + song, false},
      {"TABLE", "FONT-SIZE: " + size + "; " + song, false},
      {"TD", "FONT-SIZE: " + size + "; " + song, false},
      {"A:visited", "TEXT-DECORATION: none", true},
      {"A:link", "TEXT-DECORATION: none", true},
      {"A:hover", "BACKGROUND-COLOR: #ffcccc; TEXT-DECORATION: underline", false},
  };
  std::string out = "<style>\r\n";
  for (const auto& r : rules) out += std::string(r.blank ? " " : "") + r.selector + " {\t" + r.decl + " }\r\n";
  out += "</style>\r\n";
  return out;
}

// The about page's fixed statement; %DOWNLOAD_URL% marks the download address.
std::string AboutTemplate(const MakerCredits& c) {
  // These bytes are GBK already, so they are joined without G.
  const std::string sp = "\xA1\xA1\xA1\xA1";  // two full-width blanks
  std::string t;
  t += G("<p class=title2>相关声明</p>\r\n");
  t += sp + G("本电子书由发布者使用") + c.ProductName +
       G("软件制作。作品的版权归原作者所有，与发布者及制作软件无关；原作者如有异议，请与发布者联系。<BR>\r\n");
  t += G("<p class=title2>软件说明</p>\r\n");
  t += sp + c.ProductName + G("是一个把网上连载小说整理成电子书的工具，可以生成手机JAR电子书、CHM电子书和TXT文本包。<BR>\r\n");
  t += G("<p class=title2>其他说明</p>\r\n");
  t += sp + G("本电子书仅供阅读交流之用，请在下载后二十四小时内删除，并支持正版作品。<BR>\r\n");
  // The mark stands twice, as the link's target and as its visible text. BuildAboutPage fills it
  // in after the credits have been joined, so a mark inside a credit text would be replaced too.
  t += sp + G("本电子书的原始下载地址：<a href=%DOWNLOAD_URL%>%DOWNLOAD_URL%</a><BR>\r\n");
  t += G("<p class=title2>闲话</p>\r\n");
  t += sp + G("网络小说常有连载未完的时候，作者今天说明天更新，读者明天再等后天。做成电子书以后，等待的时候至少还能从头再读一遍。<BR>\r\n");
  t += "<table width=60% align=center border=0>\r\n";
  t += G("<tr><td>制作：</td><td>") + c.AuthorNick + "</td></tr>\r\n";
  t += G("<tr><td>电邮：</td><td><a href=mailto:") + c.Email + ">" + c.Email + "</a></td></tr>\r\n";
  t += G("<tr><td>主页：</td><td><a href=") + c.HomePageUrl + " target=_blank>" + c.HomePageUrl + "</a></td></tr>\r\n";
  t += "</table>\r\n";
  t += G("<p class=title2>") + c.ProductName + G(" 系列软件功能简介</p>\r\n");
  t += sp + G("QuilloJar：整理章节，按方案格式化文本，生成JAR、CHM和TXT电子书。<BR>\r\n");
  t += sp + G("QuGeterDlg：从网页链接列表中挑选章节，多线程下载并生成项目文件。<BR>\r\n");
  t += sp + G("QuJarGet：浏览器插件，把当前网页的链接交给下载工具。<BR>\r\n");
  return t;
}

}  // namespace

// Takes the bytes from the lowest up and ignores the bits above the 24th: 0xCCEF12 gives
// "#12EFCC".
std::string FormatHtmlColor(int color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return plat::text::ToUpperAscii(buf);
}

std::string BuildPageHead(const std::string& title, const PageStyle& style) {
  std::string out = "<HTML><HEAD><TITLE>Quillo ruzoz - " + title + "</TITLE>\r\n";
  out += "<META http-equiv=Content-Type content=\"text/html; CHARSET=gb2312\">\r\n";
  out += "<META http-equiv=Content-Language content=zh-CN>\r\n";
  out += "</HEAD>\r\n";
  out += StyleSheet(style.FontSize);
  // The colours stand without quotes, so each must be a single word such as #FFFFED; a blank would
  // end the attribute early.
  out += "<BODY text=" + style.TextColor + " bgColor=" + style.BackColor + ">\r\n";
  return out;
}

std::string BuildPageBanner(const MakerCredits& c) {
  std::string out = "<table width=800 height=60 border=0 bgcolor=#FFFFFF align=center><tr><td>";
  out += "<a href=" + c.HomePageUrl + " target=_blank><img src=" + c.LogoImageUrl + " height=60 border=0></a>";
  out += "<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" "
         "codebase=\"http://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab\" width=630 height=60 "
         "id=logo>";
  out += "<param name=movie value=\"" + c.BannerMovieUrl + "\"><param name=quality value=high>"
         "<param name=bgcolor value=#FFFFFF><param name=allowScriptAccess value=sameDomain>";
  // The embed repeats the movie for browsers that do not handle the object's class id, so its
  // address and size have to match those given above.
  out += "<embed src=\"" + c.BannerMovieUrl + "\" quality=high bgcolor=#FFFFFF width=630 height=60 name=logo "
         "allowScriptAccess=sameDomain type=\"application/x-shockwave-flash\" "
         "pluginspage=\"http://www.macromedia.com/go/getflashplayer\"></embed></object>";
  out += "</td></tr></table>\r\n";
  return out;
}

std::string BuildBookInfoTable(const CBookSettings& s) {
  // Read once for both halves of the time row; two readings around midnight could pair the old
  // date with the new time.
  std::time_t now = BookNow();
  // The labels are source literals, converted only when the row is written below; the values are
  // joined as they are.
  struct Row { const char* label; std::string value; } rows[] = {
      {"标题", s.BookTitle},
      {"来源", s.BookWhereForm},
      {"作者", s.BookAuthor},
      {"原始下载", s.LocationUrl},
      {"发布者", s.Producers + "   <a href=mailto:" + s.ProducersEmail + ">" + s.ProducersEmail + "</a>"},
      {"制作时间", FormatBookDate(now) + " " + FormatBookTime(now)},
  };
  std::string out =
      "<table width=500 border=1 borderColorLight=#DFE1E6 borderColorDark=#DFE1E6 cellSpacing=0 cellPadding=0 "
      "align=center>\r\n";
  bool first = true;
  for (const auto& r : rows) {
    // A width on the first row is enough, because a table column takes one width for all its rows.
    out += std::string("<tr><td bgColor=#FFFFFF align=left") + (first ? " width=80" : "") + ">" + G(r.label) +
           "\t\t</td><td bgColor=#FFEFFF align=left>" + r.value + "</td></tr>\r\n";
    first = false;
  }
  out += "</table>\r\n";
  return out;
}

// Returns a fragment only: the caller wraps it in a table cell and closes the page.
std::string BuildPageFooter(const MakerCredits& c) {
  return "<HR>" + G("本书由") + " <a href=" + c.HomePageUrl +
         "><font color=blue>Quillo ruzoz</font></a> " + G("制作");
}

std::string BuildTopLinks(const MakerCredits& c) {
  // The about link is relative, so that page must lie beside this one under the name about.htm.
  return "<div align=center><Table width=95% align=center border=0><tr><td><p align=left><a href=" +
         c.HomePageUrl + ">Quillo ruzoz</a> - <a href=about.htm>" + G("关于本书") +
         "</a></td></tr></table></div>";
}

std::string BuildChmIndexPage(const CBookSettings& s, const ChapterList& chapters, const PageStyle& style,
                              const MakerCredits& c) {
  std::string out = BuildPageHead(s.BookTitle, style) + BuildPageBanner(c) + BuildTopLinks(c);
  out += std::string("<P><P>") + kCrLf + "<DIV class=booktitle align=center>" + s.BookTitle + "</DIV><P>" + kCrLf;
  out += "<table borderColor=#ccccef cellSpacing=0 cellPadding=5 rules=all width=95% align=center border=1>";
  out += G(" <TR>    <TD class=parttitle align=middle width=100% bgColor=#ccccef   colSpan=4>【目 录 表】</TD></TR>") +
         kCrLf;
  std::size_t k = 0;
  char num[32];
  // Each pass writes a full row of three cells, and k moves on only when a cell takes a chapter.
  // Four chapters give a row with 001 to 003, then a row with 004 and two fillers; an empty list
  // gives no rows.
  while (k < chapters.size()) {
    out += std::string("<tr>") + kCrLf;
    for (int cell = 0; cell < 3; ++cell) {
      out += "<td>";
      if (k < chapters.size()) {
        // The link comes from the chapter's place in the list, not from its title: the first is
        // 001.htm, the thousandth 1000.htm, as three digits are a minimum. The chapter pages must
        // be stored under the same numbering or the links lead nowhere.
        std::snprintf(num, sizeof num, "%03zu", k + 1);
        out += std::string("<a href=\"") + num + ".htm\">" + chapters[k].Title + "</a>" + kCrLf;
        ++k;
      } else {
        // A blank that counts as content, since some browsers draw no border around an empty cell.
        out += "&nbsp;";
      }
      out += std::string("</td>") + kCrLf;
    }
    out += "</tr>";
  }
  out += std::string("</table>") + kCrLf + "<BR>";
  out += G("<p class=title2 align=center>本电子书相关信息</p>") + BuildBookInfoTable(s);
  out += "\t<div align=center><Table width=95% align=center border=0><tr><td width=100%>" + BuildPageFooter(c) +
         "</td></tr></table></div>" + kCrLf + "</BODY></HTML>" + kCrLf;
  return out;
}

std::string BuildAboutPage(const CBookSettings& s, const PageStyle& style, const MakerCredits& c) {
  // Only the template goes through the replacement; the information table is joined outside it, so
  // a mark in a book's title or author would stay as typed.
  std::string inner = G("<p class=title2 align=center>本电子书相关信息</p>") + BuildBookInfoTable(s) +
                      plat::text::ReplaceAll(AboutTemplate(c), "%DOWNLOAD_URL%", s.LocationUrl);
  std::string out = BuildPageHead(s.BookTitle, style) + BuildPageBanner(c);
  out += std::string("<P><P>") + kCrLf + G("<DIV class=title  align=center>版 权 声 明<HR width=85%></DIV><P>") + kCrLf;
  out += "<div align=center><Table width=85% align=center border=0><tr><td>" + inner + "</td></tr></div>";
  out += "<BR><div align=center><Table width=85% align=center border=0><tr><td width=100%>" + BuildPageFooter(c) +
         "</td></tr></table></div>" + kCrLf + "</BODY></HTML>" + kCrLf;
  return out;
}

}  // namespace book
