#pragma once

#include "backoffice/Json.h"

#include <string>

namespace tillora::bench {

// A shop of `count` products as the back office would send it: names, twelve categories,
// barcodes, every 20th with three labelled units and every 15th with packagings.
inline Json makeCatalogue(int count) {
    static const char* const words[] = {"Fresh",   "Organic", "Classic", "Golden", "Family", "Mini",
                                        "Crunchy", "Smooth",  "Rice",    "Milk",   "Bread",  "Juice",
                                        "Soap",    "Tea",     "Beans",   "Pasta"};
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json product = Json::object();
        product["id"] = i + 1;
        product["uuid"] = "#P" + std::to_string(i + 1);
        product["name"] = std::string(words[i % 8]) + " " + words[8 + (i / 8) % 8] + " " + std::to_string(i);
        product["category"] = "Category " + std::to_string(i % 12);
        product["sale_price"] = 10.5 + i % 100;
        product["barcode"] = std::to_string(6150000000000LL + i);
        product["available_stock"] = 1000;
        product["sold"] = i % 40;
        product["supplier_ref"] = "S-" + std::to_string(i % 97);
        if (i % 20 == 0) {
            Json labels = Json::array();
            for (int unit = 0; unit < 3; ++unit)
                labels.push_back(Json{{"id", i * 10 + unit},
                                      {"uuid", "#L" + std::to_string(i) + "-" + std::to_string(unit)},
                                      {"status", "in_stock"}});
            product["labels"] = labels;
        }
        if (i % 15 == 0)
            product["sale_units"] =
                Json::array({Json{{"code", "PK6"}, {"label", "Pack of 6"}, {"quantity", 6}}});
        list.push_back(std::move(product));
    }
    return list;
}

} // namespace tillora::bench
