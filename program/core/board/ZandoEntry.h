// One entry point of a board library build, bound by name from that build only. Calling an
// entry that is not bound raises EUnboundEntry with a text naming it, instead of jumping nowhere.
#ifndef PROGRAM_CORE_ZANDOENTRY_H
#define PROGRAM_CORE_ZANDOENTRY_H

#include <stdexcept>

namespace prog {

class EUnboundEntry : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TEntryBase {
public:
    explicit constexpr TEntryBase(const char* name) : name_(name) {}
    TEntryBase(const TEntryBase&) = delete;
    TEntryBase& operator=(const TEntryBase&) = delete;

    const char* Name() const { return name_; }
    bool Bound() const { return address_ != nullptr; }
    // Binds the name as the build `file` itself defines it (a dependency's symbol does not
    // count); false, and unbound, when the build lacks it.
    bool Bind(void* library, const char* file);
    void Unbind(const char* file);

protected:
    [[noreturn]] void Unbound() const;

    const char* name_;
    const char* file_ = nullptr;  // build asked last, for the message
    void* address_ = nullptr;
};

template <class Signature>
class TEntry;

template <class R, class... A>
class TEntry<R(A...)> : public TEntryBase {
public:
    using TEntryBase::TEntryBase;

    R operator()(A... args) const {
        if (!address_) Unbound();
        return reinterpret_cast<R (*)(A...)>(address_)(args...);
    }
};

}  // namespace prog

#endif
