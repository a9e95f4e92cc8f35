/*
 * Passes lock queries and changes on to the chapter record, and turns a record's locks into the
 * images of its list row.
 */
#include "maker_app/chapter_locks.h"

#include "maker_app/chapter_list_ctrl.h"
#include "resources/maker/maker_resources.h"

using book::ChapterItem;

namespace chapter_locks {

bool EditLocked(const ChapterItem& item) { return item.IsEditLocked(); }
bool DownloadLocked(const ChapterItem& item) { return item.IsDownloadLocked(); }
void SetEditLock(ChapterItem& item, bool on) { item.SetEditLock(on); }
void SetDownloadLock(ChapterItem& item, bool on) { item.SetDownloadLock(on); }

void ShowRowLocks(CChapterListCtrl& list, int row, const ChapterItem* item) {
  const bool edit = item && EditLocked(*item);
  const bool download = item && DownloadLocked(*item);
  list.SetItemImage(row, 1, edit ? res::IMG_EDIT_LOCKED : res::IMG_EDIT_UNLOCKED);
  // The edit lock is tested first: a row with both locks shows IMG_DOWNLOAD_OF_EDIT_LOCKED, and
  // IMG_DOWNLOAD_LOCKED is left for a download lock alone.
  list.SetItemImage(row, 2,
                    edit       ? res::IMG_DOWNLOAD_OF_EDIT_LOCKED
                    : download ? res::IMG_DOWNLOAD_LOCKED
                               : res::IMG_DOWNLOAD_UNLOCKED);
}

}  // namespace chapter_locks
