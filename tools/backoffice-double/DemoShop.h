#pragma once

#include "DoubleServer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

struct sqlite3;

namespace tillora::backofficedouble {

// A seeded shop behind the back-office endpoints: branches, shops, staff with PINs, a catalogue,
// a pairing code, device sessions, and the sales it accepts (kept in SQLite).
class DemoShop {
public:
    using Json = nlohmann::ordered_json;

    // `salesDatabase` empty: sales are kept in memory only. `productCount` above the seeded
    // catalogue's size fills the catalogue up to that many with generated products.
    DemoShop(std::string pairingCode, const std::string& salesDatabase, int productCount = 0);
    ~DemoShop();
    DemoShop(const DemoShop&) = delete;
    DemoShop& operator=(const DemoShop&) = delete;

    [[nodiscard]] Answer handle(const RecordedRequest& request);

    [[nodiscard]] const std::string& pairingCode() const { return m_pairingCode; }
    [[nodiscard]] const Json& staffs() const { return m_staffs; }
    [[nodiscard]] const Json& products() const { return m_products; }
    [[nodiscard]] int salesCount() const;
    // The shop drops every terminal and its sessions, as when an account is moved or reset: a
    // terminal must pair again.
    void forgetTerminals();

    // The PIN of each seeded staff member's e-mail.
    static const std::map<std::string, std::string>& pins();

private:
    [[nodiscard]] Answer registerDevice(const Json& body);
    [[nodiscard]] Answer activate(const Json& body) const;
    [[nodiscard]] Answer login(const Json& body);
    [[nodiscard]] Answer newSale(const Json& body);
    [[nodiscard]] Answer devices(const std::string& token) const;
    [[nodiscard]] Answer revoke(const std::string& identifier);
    [[nodiscard]] std::string bearer(const RecordedRequest& request) const;
    [[nodiscard]] std::string newToken(const char* prefix);

    std::string m_pairingCode;
    sqlite3* m_sales = nullptr;
    Json m_branches;
    Json m_stores;
    Json m_staffs;
    Json m_products;
    std::map<std::string, std::string> m_terminals; // terminal token -> terminal name
    struct Session {
        int id;
        std::string email;
        std::string terminalName;
    };
    std::map<std::string, Session> m_sessions; // session token -> session
    int m_nextSessionId = 1;
    int m_nextTerminal = 1;
};

} // namespace tillora::backofficedouble
