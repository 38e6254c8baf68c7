/*
 * Answers questions about characters through two libunistring functions looked up at run time.
 * Both public queries go through library(), which makes one attempt to open it and keeps the
 * outcome, good or bad, for the object's life. When that attempt fails they return 0 and false, so
 * a caller gets no separate error.
 */
#include "charset/unicode_decomposition.hpp"

#include <dlfcn.h>
#include <unictype.h>
#include <uninorm.h>

#include <cstdint>

namespace charset {

// decompose copies as many parts as libunistring reports, with no bounds check of its own, so
// Parts must hold the longest mapping.
static_assert(UnicodeDecomposition::longest >= UC_DECOMPOSITION_MAX_LENGTH);

namespace {

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

}  // namespace

// Opened by name at run time rather than linked: a linked library is loaded
// and relocated at every start, and only a book put in ASCII needs it.
struct UnicodeDecomposition::Library {
  using Decomposition = int (*)(ucs4_t, int*, ucs4_t*);
  using GeneralCategory = uc_general_category_t (*)(ucs4_t);

  std::unique_ptr<void, LibraryCloser> handle;
  Decomposition decomposition = nullptr;
  GeneralCategory general_category = nullptr;
};

// Defaulted here, where Library is complete: the unique_ptr member needs the full type to delete
// it.
UnicodeDecomposition::UnicodeDecomposition() = default;
UnicodeDecomposition::~UnicodeDecomposition() = default;

const UnicodeDecomposition::Library* UnicodeDecomposition::library() {
  if (tried_) return library_.get();
  // Set before the attempt, so that a failure counts too and is not repeated for each character.
  tried_ = true;
  std::unique_ptr<void, LibraryCloser> handle(dlopen(MKBOOK_UNISTRING_SONAME, RTLD_NOW | RTLD_LOCAL));
  if (!handle) return nullptr;
  auto library = std::make_unique<Library>();
  library->decomposition = reinterpret_cast<Library::Decomposition>(dlsym(handle.get(), "uc_decomposition"));
  library->general_category =
      reinterpret_cast<Library::GeneralCategory>(dlsym(handle.get(), "uc_general_category"));
  // On this return the local handle closes the library again, and library_ stays null.
  if (library->decomposition == nullptr || library->general_category == nullptr) return nullptr;
  library->handle = std::move(handle);
  library_ = std::move(library);
  return library_.get();
}

std::size_t UnicodeDecomposition::decompose(char32_t character, Parts& parts) {
  const Library* found = library();
  if (found == nullptr) return 0;
  int tag = 0;
  std::array<ucs4_t, UC_DECOMPOSITION_MAX_LENGTH> mapping;
  const int length = found->decomposition(character, &tag, mapping.data());
  // A character without a mapping gives -1.
  if (length <= 0) return 0;
  const auto count = static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < count; ++i) parts[i] = mapping[i];
  return count;
}

bool UnicodeDecomposition::is_mark(char32_t character) {
  const Library* found = library();
  return found != nullptr && (found->general_category(character).bitmask & UC_CATEGORY_MASK_M) != 0;
}

}  // namespace charset
