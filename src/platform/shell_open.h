#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brenvik::platform {

// Opens a web address (also a file:// address of a local page) in the default web browser, without
// waiting for it. False when nothing could be started; callers usually ignore that.
bool shell_open_url(std::string_view url);

// The file:// address of an absolute path, its bytes outside the plain URL characters percent-encoded
// (UTF-8), with forward slashes: file:///C:/Users/a%20b/x.html, file:///tmp/x.html.
std::string file_url(const std::filesystem::path& path);

}  // namespace brenvik::platform
