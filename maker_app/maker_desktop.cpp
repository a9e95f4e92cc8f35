/*
 * Opens the help pages, web addresses and updater through the desktop service, and fills in file
 * dialog requests for the caller to show. The request functions show no dialog themselves.
 */
#include "maker_app/maker_desktop.h"

#include "framework/desktop.h"
#include "framework/text.h"
#include "platform/fs/fs.h"

namespace maker {

using fw::G;

namespace desktop {

void OpenMakerHelp() { fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"使用说明.htm")); }

void OpenDownloaderHelp() { fw::Desktop().OpenFile(plat::fs::ModuleDir() + G(u8"QuilloGet使用说明.htm")); }

void OpenSourceUrl(const std::string& url) {
  // An address that IsWebUrl rejects is dropped without a message.
  if (fw::IsWebUrl(url)) fw::Desktop().OpenUrl(url);
}

void StartUpdater() {
  const std::string updater = plat::fs::ModuleDir() + "Updrift.exe";
  if (plat::fs::IsRegularFile(updater)) fw::Desktop().StartProgram(updater, {});
}

fw::FileRequest OpenProjectRequest(const std::string& folder, bool* readOnly) {
  fw::FileRequest request;
  request.title = G(u8"打开工程文件(Open Project)");
  // Captions and patterns alternate, parted by |, and || ends the list; a semicolon parts the
  // patterns of one entry.
  request.filter = G(u8"Quillo Jar 工程文件(*.proj,*.prbk)|*.proj;*.prbk|工程文件(.index,*.proj,*.prbk)|"
                     u8"*.index;*.proj;*.prbk|All File(*.*)|*.*||");
  request.initialPath = folder;
  // Only the pointer is stored, so the caller's variable must live until the dialog has closed.
  request.readOnly = readOnly;
  return request;
}

fw::FileRequest SaveProjectRequest(const std::string& path) {
  fw::FileRequest request;
  request.title = G(u8"保存新的工程文件(Save Project)");
  request.filter = G(u8"Quillo Jar 工程文件(*.proj)|*.proj||");
  request.initialPath = path;
  request.defaultExt = "proj";
  return request;
}

fw::FileRequest AddFilesRequest() {
  fw::FileRequest request;
  request.title = G(u8"选择要加入工程的文件");
  request.filter = G(u8"文本文件(*.txt)|*.txt|HTML文件(*.html,*htm)|*.htm;*html|文本及HTML文件|"
                     u8"*.htm;*.html;*.txt|All File(*.*)|*.*||");
  request.multiple = true;
  return request;
}

}  // namespace desktop

}  // namespace maker
