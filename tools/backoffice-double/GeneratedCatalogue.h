#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tillora::backofficedouble {

// An EAN-13 as a maker prints it: twelve digits and their check digit.
inline std::string ean13(long long twelveDigits) {
    const std::string body = std::to_string(twelveDigits);
    int sum = 0;
    for (std::size_t i = 0; i < body.size(); ++i)
        sum += (body[body.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return body + std::to_string((10 - sum % 10) % 10);
}

// A shop of `count` products as the back office sends it, the same on every run: names, twelve
// categories, barcodes, every 20th with three labelled units and every 15th with packagings.
// Ids run from `firstId`; uuids are "#P<id>".
inline nlohmann::ordered_json generatedCatalogue(int count, int firstId = 1) {
    using Json = nlohmann::ordered_json;
    static const char* const words[] = {"Fresh",   "Organic", "Classic", "Golden", "Family", "Mini",
                                        "Crunchy", "Smooth",  "Rice",    "Milk",   "Bread",  "Juice",
                                        "Soap",    "Tea",     "Beans",   "Pasta"};
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        Json product = Json::object();
        product["id"] = id;
        product["uuid"] = "#P" + std::to_string(id);
        product["name"] = std::string(words[i % 8]) + " " + words[8 + (i / 8) % 8] + " " + std::to_string(i);
        product["category"] = "Category " + std::to_string(i % 12);
        product["sale_price"] = 10.5 + i % 100;
        product["barcode"] = ean13(615000000000LL + id - 1);
        product["available_stock"] = 1000;
        product["sold"] = i % 40;
        product["supplier_ref"] = "S-" + std::to_string(i % 97);
        if (i % 20 == 0) {
            Json labels = Json::array();
            for (int unit = 0; unit < 3; ++unit)
                labels.push_back(Json{{"id", (id - 1) * 10 + unit},
                                      {"uuid", "#L" + std::to_string(id - 1) + "-" + std::to_string(unit)},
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

} // namespace tillora::backofficedouble
