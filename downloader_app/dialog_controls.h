// Building blocks of the downloader's dialog templates.
#pragma once

#include <QWidget>

#include "framework/dialog.h"
#include "maker_app/ui/hyper_link.h"

// Puts control into dialog at (x, y) with the given size and, for a non-zero id, registers it
// under that id. Returns control.
template <class W>
W* PlaceControl(fw::CDialog& dialog, int id, W* control, int x, int y, int width, int height) {
  control->setParent(&dialog);
  control->setGeometry(x, y, width, height);
  if (id) dialog.AddControl(id, control);
  return control;
}

// The "Quilloruzoz" link to the home page on its light grey background.
CHyperLink* NewHomeLink();
