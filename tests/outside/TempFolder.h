/*
 * Gives a test its own folder for as long as the object lives: the constructor creates it and the
 * destructor deletes it with its contents. The helpers build paths inside it, and write and read
 * files as raw bytes, without line-end translation.
 */
#pragma once
// A fresh folder under the temporary folder, removed with everything in it.
#include <windows.h>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The counter keeps apart folders made by one process within the same clock tick.
    static int counter = 0;
    path_ = std::filesystem::path(base) / (L"trwtest" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                                           std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++counter));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // Read-only files would stop the removal.
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
      SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // Errors go into ec and are ignored, so a file still held open cannot make the destructor
    // throw.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::wstring Wide(const std::wstring& name = L"") const { return name.empty() ? path_.wstring() : (path_ / name).wstring(); }
  std::string Ansi(const std::string& name = "") const {
    std::string dir = path_.string();
    return name.empty() ? dir : dir + "\\" + name;
  }
  void Write(const std::wstring& name, const std::string& bytes) const {
    // Creates the parent folders first, so a name may contain subfolders.
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};
