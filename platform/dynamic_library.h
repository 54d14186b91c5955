#pragma once
// A shared library loaded at run time (dlopen with RTLD_NOW | RTLD_LOCAL): every symbol is bound
// when it loads, and none of its symbols leak into the libraries loaded after it. Closed when the
// object dies.

#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at `path` (closing one held before); false when the loader refuses it,
    // with the loader's reason in Error().
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or null when the library has none of that name.
    void* Symbol(const char* name) const;
    void Close();
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
