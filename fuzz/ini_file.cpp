// INI files: parsed from the input, read key by key, changed and written back, and read
// through the profile reader from a file.
#include "fuzz/fuzz_support.h"
#include "platform/profile/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  plat::profile::IniFile ini;
  ini.Parse(text);
  for (const char* section : {"FixLib", "1-1", "Config", ""})
    for (const char* key : {"Num", "ID", "Str1", ""}) ini.Get(section, key);
  ini.HasSection("FixLib");
  ini.Set("FixLib", "Num", "3");
  ini.AddSection("new");
  ini.Remove("1-1", "ID");
  plat::profile::IniFile again;
  again.Parse(ini.Text());

  plat::profile::Reader reader(fuzz::InputFile("QuConfig.ini", data, size));
  reader.GetString("FixLib", "Name1", "", 1024);
  reader.GetInt("FixLib", "Num", 0);
  return 0;
}
