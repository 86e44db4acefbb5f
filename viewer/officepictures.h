#pragma once
// Pictures an office document only links (the spreadsheet's HTML import
// keeps a page's <img> as a link to its file) put inside the document, so
// that a copy is whole wherever it goes. Called on the office's thread.
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace css = ::com::sun::star;

namespace kestiexp {

// Replaces every picture on the document's drawing pages that links a
// local file by the same picture embedded, in the same place and size
// (`context` is the office's). Returns how many it replaced; throws what
// the office throws.
int embedLinkedPictures(const css::uno::Reference<css::lang::XComponent> &doc,
                        const css::uno::Reference<css::uno::XComponentContext> &context);

} // namespace kestiexp
