#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tesselink {

// The screen-cast portal's restore tokens, one per kind of source ("monitor", "window"), kept in
// the user's configuration folder ($XDG_CONFIG_HOME/tesselink, else ~/.config/tesselink) so
// that the next capture shares the same screen without asking. A token is a secret of the user:
// its file is readable by the user alone.
class RestoreTokens {
 public:
  // The folder of the tokens; an empty `folder` picks the user's configuration folder.
  explicit RestoreTokens(std::filesystem::path folder = {});

  // The kept token, or empty when there is none or it cannot be read.
  std::string Load(std::string_view sourceKind) const;
  // Keeps `token` (an empty one forgets the kind's token). A failure to write is dropped: the
  // next capture then asks again.
  void Save(std::string_view sourceKind, const std::string& token) const;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path FileOf(std::string_view sourceKind) const;
  std::filesystem::path folder_;
};

// $XDG_CONFIG_HOME/tesselink, or ~/.config/tesselink when XDG_CONFIG_HOME is unset or relative.
std::filesystem::path UserConfigFolder();

}  // namespace tesselink
