#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tillora {

// The maker's barcode printed on a pack (EAN-13, EAN-8, UPC-A, UPC-E, GTIN-14), as the 14-digit
// GTIN it stands for, held as a number: UPC-A is EAN-13 with a leading 0, UPC-E is expanded to its
// UPC-A, and the shorter forms are padded with zeros, so that every printing of one code compares
// equal.
struct RetailCode {
    enum class Status {
        NotRetail,       // not 8, 12, 13 or 14 digits
        Valid,           // at least one reading has its check digit right
        WrongCheckDigit, // the right length, but no reading's check digit is right
    };
    Status status = Status::NotRetail;
    // The GTINs the digits can stand for, most likely first: an 8-digit code may be an EAN-8 and a
    // UPC-E at once.
    std::vector<std::uint64_t> gtins;
};

// Reads a typed or scanned code: spaces, tabs and a reader's CR/LF anywhere are ignored; anything
// else that is not a digit makes it no retail code.
[[nodiscard]] RetailCode readRetailCode(std::string_view text);

} // namespace tillora
