// Writes Tavelo's Windows resources from the template data and the icon image:
//   make_resources OUTPUT_FOLDER
// gives OUTPUT_FOLDER/tavelo.rc and OUTPUT_FOLDER/tavelo.ico. The Windows build runs it on
// the build machine, so the resource script never drifts from the templates.

#include <cstdio>
#include <string>
#include <string_view>

#include "resources/dialog_templates.h"
#include "resources/icon.h"
#include "resources/win32/icon_file.h"
#include "resources/win32/resource_script.h"

namespace {

bool writeFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_resources OUTPUT_FOLDER\n");
    return 2;
  }
  using namespace tavelo::resources;
  const std::string folder = argv[1];
  const IconFile icon = iconFile(iconXpm());
  if (!icon.error.empty()) {
    std::fprintf(stderr, "make_resources: icon: %s\n", icon.error.c_str());
    return 1;
  }
  const DialogTemplate* const dialogs[] = {&mainDialog(), &aboutBox()};
  const std::string script = resourceScript(dialogs, "tavelo.ico");
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string_view>{"tavelo.ico", icon.bytes}, {"tavelo.rc", script}}) {
    if (!writeFile(folder + "/" + name, bytes)) {
      std::fprintf(stderr, "make_resources: cannot write %s/%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
