// The base of the maker's window tests: a settings store in a private settings folder that
// the program's settings go to, and the program-wide defaults and scheme library that the
// windows under test are given.
#pragma once

#include "book_engine/records/book_settings.h"
#include "book_engine/settings/settings_store.h"
#include "tests/framework/support/ui_test.h"
#include "tests/support/test_support.h"

class SettingsHomeTest : public ui_test::UiTest {
 protected:
  SettingsHomeTest() {
    store.ConfigIni = home.Join("QuConfig.ini");
    store.StateIni = home.Join("korrin.ini");
  }

  qt_test::TestHome home;
  book::CSettingsStore store;
  book::ProgramSettings program{&store};
};
