#include "app/program_file_filter.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace tesselink {
namespace {

void MakeFile(const std::filesystem::path& file, std::filesystem::perms perms) {
  std::ofstream(file) << "#!/bin/sh\n";
  std::filesystem::permissions(file, perms);
}

// The program chooser lists folders and runnable files; pictures, documents and files with no
// execute permission for the user are left out, whatever their names.
TEST(ProgramFileFilterTest, ListsFoldersAndRunnableFilesOnly) {
  using std::filesystem::perms;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path root = dir.path().toStdString();
  std::filesystem::create_directory(root / "tools");
  MakeFile(root / "painter", perms::owner_all);
  MakeFile(root / "editor.exe", perms::owner_read | perms::owner_exec);
  MakeFile(root / "frame.png", perms::owner_read | perms::owner_write);
  MakeFile(root / "notes", perms::owner_read | perms::owner_write | perms::group_exec);

  QFileSystemModel files;
  QSignalSpy loaded(&files, &QFileSystemModel::directoryLoaded);
  const QModelIndex folder = files.setRootPath(dir.path());
  ASSERT_TRUE(loaded.wait(5000));
  ProgramFileFilter filter;
  filter.setSourceModel(&files);
  const QModelIndex shown = filter.mapFromSource(folder);
  QStringList names;
  for (int row = 0; row < filter.rowCount(shown); ++row) {
    names << filter.index(row, 0, shown).data().toString();
  }
  names.sort();
  const bool runAsRoot = ::geteuid() == 0;  // root may run any file with an execute bit
  EXPECT_EQ(names, runAsRoot ? QStringList({"editor.exe", "notes", "painter", "tools"})
                             : QStringList({"editor.exe", "painter", "tools"}));
}

}  // namespace
}  // namespace tesselink
