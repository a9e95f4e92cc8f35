// A chapter's two lock flags and the lock images of its chapter-list row, in one place for
// the lock commands, the chapter properties dialog and the text view. The edit lock (low
// four bits) always brings the download lock (high four bits) with it.
#pragma once

#include "book_engine/project_model/chapter_item.h"

class CChapterListCtrl;

namespace chapter_locks {

bool EditLocked(const book::ChapterItem& item);
bool DownloadLocked(const book::ChapterItem& item);
// On: sets the edit bit and the download bit. Off: clears the low four bits; the download
// lock stays as it is.
void SetEditLock(book::ChapterItem& item, bool on);
// On: sets the download bit. Off: clears the high four bits, unless the chapter is edit
// locked (then the download lock stays on).
void SetDownloadLock(book::ChapterItem& item, bool on);
// Shows the record's locks in columns 1 and 2 of the row; a row without a record (null)
// shows both unlocked.
void ShowRowLocks(CChapterListCtrl& list, int row, const book::ChapterItem* item);

}  // namespace chapter_locks
