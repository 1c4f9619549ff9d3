#include "platform/shortcut.h"

#include "platform/utf8_path.h"
#include "platform/win32_text.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace brenvik::platform {
namespace {

// COM for the length of one save. The program's window toolkit has usually set up the thread's
// apartment already; then this only counts up and down again. A thread in the other apartment
// kind keeps its own, which serves the link object as well.
class ComScope {
public:
    ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    void** out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

void check(HRESULT hr, const std::filesystem::path& file, const char* step) {
    if (FAILED(hr))
        throw std::runtime_error("The shortcut " + path_to_utf8(file) + " could not be saved (" + step +
                                 "): " + system_message(static_cast<DWORD>(hr)));
}

// Another program may read a shortcut for a moment after it was written, without sharing it for writing
// (the shell, a virus scanner; under Wine its menu builder): saving over it is then refused as a sharing
// violation, and tried again for a while.
HRESULT save_when_free(IPersistFile* persist, const std::filesystem::path& file) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        const HRESULT hr = persist->Save(file.c_str(), TRUE);
        const bool held = hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) ||
                          hr == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION) || hr == STG_E_SHAREVIOLATION;
        if (!held || std::chrono::steady_clock::now() >= give_up) return hr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

class ShellLinkWriter final : public ShortcutWriter {
public:
    void save(const Shortcut& shortcut) override {
        const std::filesystem::path file = special_folder(shortcut.folder) / utf8_to_path(shortcut.name);
        ComScope com;
        ComPtr<IShellLinkW> link;
        check(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out()),
              file, "shell link object");
        check(link->SetPath(shortcut.target.c_str()), file, "target");
        check(link->SetWorkingDirectory(shortcut.working_folder.c_str()), file, "working folder");
        check(link->SetDescription(widen(shortcut.description).c_str()), file, "description");
        ComPtr<IPersistFile> persist;
        check(link->QueryInterface(IID_IPersistFile, persist.out()), file, "file interface");
        check(save_when_free(persist.get(), file), file, "save");
    }
};

}  // namespace

ShortcutWriter& system_shortcut_writer() {
    static ShellLinkWriter writer;
    return writer;
}

}  // namespace brenvik::platform
