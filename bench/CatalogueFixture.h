#pragma once

#include "GeneratedCatalogue.h"
#include "backoffice/Json.h"

#include <string>

namespace tillora::bench {

// A shop of `count` products as the back office would send it: the demo's generated catalogue
// (names, twelve categories, barcodes, labelled units on every 20th, packagings on every 15th).
inline Json makeCatalogue(int count) {
    return backofficedouble::generatedCatalogue(count);
}

} // namespace tillora::bench
