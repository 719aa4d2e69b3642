#include "DemoShop.h"

#include "GeneratedCatalogue.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <array>
#include <string_view>

namespace tillora::backofficedouble {
namespace {

// The seeded products take ids 1001 to 1060.
constexpr int GeneratedFirstId = 10001;

using Json = DemoShop::Json;

Answer reply(int status, const Json& body) {
    return Answer::json(status, QByteArray::fromStdString(body.dump()));
}

// Used alike for a missing token, an unknown one and one whose session has ended.
Answer unauthorized() {
    return reply(401, Json{{"message", "Unauthenticated."}});
}

// Parsing runs with exceptions off, so malformed text gives a discarded value. That, and any JSON
// that is not an object, becomes an empty object, and the handlers can look up fields without
// checking the body first.
Json parseBody(const QByteArray& body) {
    Json parsed = Json::parse(body.begin(), body.end(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

// A missing field and one of another type both read as empty: {"email": 5} is treated like a body
// without an email.
std::string text(const Json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// Each list must fill its ten places. A shorter one would leave null pointers, which seedProducts
// turns into strings.
struct Category {
    const char* name;
    const char* emoji;
    std::array<const char*, 10> products;
};

// Position matters: ids, prices, stock and extras all follow from a product's place in this table,
// so inserting or moving an entry changes those of the products after it.
const std::array<Category, 6> Categories = {{
    {"Beverages",
     "\U0001F964",
     {"Orange Juice 1L", "Apple Juice 1L", "Cola 50cl", "Lemon Soda 50cl", "Still Water 75cl",
      "Sparkling Water 75cl", "Green Tea (20 bags)", "Ground Coffee 250g", "Malt Drink 33cl",
      "Ginger Beer 33cl"}},
    {"Bakery",
     "\U0001F35E",
     {"White Bread Loaf", "Wholewheat Bread", "Croissant", "Meat Pie", "Doughnut", "Chin Chin 200g",
      "Banana Bread", "Butter Cookies", "Agege Bread", "Sausage Roll"}},
    {"Dairy",
     "\U0001F95B",
     {"Fresh Milk 1L", "Evaporated Milk 160g", "Greek Yoghurt 500g", "Cheddar Cheese 200g", "Butter 250g",
      "Powdered Milk 400g", "Strawberry Yoghurt", "Cream Cheese 150g", "Chocolate Milk 500ml",
      "Condensed Milk 390g"}},
    {"Produce",
     "\U0001F34E",
     {"Bananas (bunch)", "Red Apples (kg)", "Tomatoes (kg)", "Onions (kg)", "Plantain (bunch)",
      "Carrots (kg)", "Pineapple", "Oranges (6)", "Sweet Potatoes (kg)", "Pepper Mix"}},
    {"Household",
     "\U0001F9FC",
     {"Dish Soap 750ml", "Laundry Powder 1kg", "Toilet Paper (4)", "Paper Towels (2)", "Bleach 1L",
      "Sponges (3)", "Trash Bags (20)", "Air Freshener", "Hand Wash 500ml", "Rechargeable Lamp"}},
    {"Snacks",
     "\U0001F36A",
     {"Plantain Chips", "Salted Peanuts 100g", "Potato Crisps", "Chocolate Bar", "Gummy Bears", "Popcorn 80g",
      "Cashew Nuts 100g", "Biscuit Pack", "Granola Bar", "Coconut Candy"}},
}};

// Works each product out from its running index without any randomness, so every start seeds the
// same catalogue. The remainders spread the special cases, such as discounts, packs and empty
// stock, over the categories.
Json seedProducts() {
    Json products = Json::array();
    int id = 1001;
    int index = 0;
    for (const Category& category : Categories) {
        for (const char* name : category.products) {
            Json product = Json::object();
            product["id"] = id;
            product["uuid"] = "#P" + std::to_string(id);
            product["name"] = name;
            if (index % 3 == 0)
                product["sub_title"] = std::string(category.name) + " essentials";
            product["description"] = std::string(name) + " from the " + category.name + " aisle";
            product["category"] = category.name;
            // Prices step by 137 and wrap at 4800, with a half added at every fourth index: index
            // 1 gives 150 + 137 + 0.5 = 287.5, while index 36 wraps from 4932 to 132 and gives
            // 282.
            product["sale_price"] = 150 + (index * 137) % 4800 + (index % 4 == 1 ? 0.5 : 0.0);
            // Adding the id to a twelve-digit base gives each product its own number: the first
            // one passes 615000001001.
            product["barcode"] = ean13(615000000000LL + id);
            // A few out of stock.
            product["available_stock"] = (index % 17 == 5) ? 0 : 5 + (index * 7) % 60;
            // Produce sold by weight and the pepper mix by a priced label: the scales know them by
            // their id as item code, and weighed stock is in kg.
            const std::string_view named(name);
            // Replaces the barcode set above, so it must come after it, as must the stock below.
            // Red Apples (kg) at index 31 ends up with code 1032 and 40.5 in stock.
            if (named.ends_with("(kg)") || named == "Pepper Mix")
                product["barcode"] = std::to_string(id);
            if (named.ends_with("(kg)"))
                product["available_stock"] = 40.5;
            product["sold"] = (index * 3) % 40;
            product["emoji"] = category.emoji;
            // Falls on indexes 2, 13, 24, 35, 46 and 57.
            if (index % 11 == 2)
                product["discount"] = 50;
            // Falls on every ninth product from the first, so most have no sale_units field at
            // all.
            if (index % 9 == 0)
                product["sale_units"] =
                    Json::array({Json{{"code", "PK6"}, {"label", "Pack of 6"}, {"quantity", 6}},
                                 Json{{"code", "CTN"}, {"label", "Carton"}, {"quantity", 24}}});
            // Household covers indexes 40 to 49, so this picks its last two, Hand Wash 500ml and
            // Rechargeable Lamp. The name is wrapped in a string to compare text and not pointers.
            if (std::string(category.name) == "Household" && index % 10 >= 8) {
                // Three units each; multiplying the id by ten leaves room for the unit number, so
                // product 1049 gets labels 10491 to 10493.
                Json labels = Json::array();
                for (int unit = 1; unit <= 3; ++unit)
                    labels.push_back(Json{{"id", id * 10 + unit},
                                          {"uuid", "#L" + std::to_string(id) + "-" + std::to_string(unit)},
                                          {"status", "in_stock"}});
                product["labels"] = labels;
            }
            product["supplier_ref"] = "SUP-" + std::to_string(100 + index % 7);
            products.push_back(product);
            ++id;
            ++index;
        }
    }
    return products;
}

} // namespace

// Keyed by email, which must match an entry in m_staffs: login checks the PIN here and then looks
// the person up there. An email found only here would sign in with an empty user.
const std::map<std::string, std::string>& DemoShop::pins() {
    static const std::map<std::string, std::string> table = {{"ada@tillora.test", "1234"},
                                                             {"bayo@tillora.test", "2468"},
                                                             {"chioma@tillora.test", "1357"},
                                                             {"dele@tillora.test", "9876"}};
    return table;
}

DemoShop::DemoShop(std::string pairingCode, const std::string& salesDatabase, int productCount)
    : m_pairingCode(std::move(pairingCode)) {
    // The ids tie the lists together: each store's branch_id names one of these branches.
    m_branches = Json::parse(R"([{"id":1,"name":"Lekki Branch","address":"12 Admiralty Way, Lekki"},
                                 {"id":2,"name":"Ikeja Branch","address":"5 Allen Avenue, Ikeja"}])");
    m_stores = Json::parse(
        R"([{"id":1,"name":"Main Floor","address":"Lekki, ground floor","phone":"+234 1 555 0100","branch_id":1},
                               {"id":2,"name":"Express Counter","branch_id":1},
                               {"id":3,"name":"Ikeja Mart","address":"Allen Avenue","branch_id":2}])");
    // The last entry has no role, which login must cope with; that person gets no refund ability.
    m_staffs = Json::parse(
        R"([{"id":1,"name":"Ada Okafor","email":"ada@tillora.test","role":"Supervisor","client_id":1},
                               {"id":2,"name":"Bayo Adeyemi","email":"bayo@tillora.test","role":"Cashier","client_id":1},
                               {"id":3,"name":"Chioma Eze","email":"chioma@tillora.test","role":"Cashier","client_id":1},
                               {"id":4,"name":"Dele Musa","email":"dele@tillora.test","client_id":1}])");
    m_products = seedProducts();
    // Generated ids start well above the seeded ones, so codes never collide.
    const int missing = productCount - static_cast<int>(m_products.size());
    // productCount is a minimum, not a cap. With 100, forty generated products follow the sixty
    // seeded ones; with 60 or fewer, only the seeded ones are there.
    if (missing > 0)
        for (Json& product : generatedCatalogue(missing, GeneratedFirstId))
            m_products.push_back(std::move(product));
    // An empty path opens a database in memory that disappears when the connection closes.
    sqlite3_open(salesDatabase.empty() ? ":memory:" : salesDatabase.c_str(), &m_sales);
    // An existing table is kept, so a named file brings back its earlier sales. The primary key on
    // transaction_id is what lets newSale recognise a sale sent twice.
    sqlite3_exec(m_sales,
                 "CREATE TABLE IF NOT EXISTS sales(transaction_id TEXT PRIMARY KEY, body TEXT NOT NULL, "
                 "received_at INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
}

DemoShop::~DemoShop() {
    // SQLite refuses to close while statements are open, so each method that prepares one must
    // finalize it before returning.
    sqlite3_close(m_sales);
}

// Counts what the database holds, including sales from earlier runs on the same file. A query that
// gives no row counts as 0.
int DemoShop::salesCount() const {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_sales, "SELECT COUNT(*) FROM sales", -1, &statement, nullptr);
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    return count;
}

// Appends 32 random hex digits to the prefix, which tells terminal keys from session tokens.
std::string DemoShop::newToken(const char* prefix) {
    std::string token = prefix;
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        token.push_back(digits[QRandomGenerator::global()->bounded(16)]);
    return token;
}

// Skips the seven characters of "Bearer ". Any other header gives an empty token, which matches no
// session because session tokens start with "sess_".
std::string DemoShop::bearer(const RecordedRequest& request) const {
    const QByteArray header = request.header("Authorization");
    return header.startsWith("Bearer ") ? header.mid(7).toStdString() : std::string{};
}

// The order of the checks is the access rule: a route placed above the signedIn test is open, and
// one below it may rely on the token being in m_sessions. The at(token) lookups depend on that.
Answer DemoShop::handle(const RecordedRequest& request) {
    const Json body = parseBody(request.body);
    const std::string token = bearer(request);
    const bool signedIn = m_sessions.contains(token);
    const QByteArray& path = request.path;
    const QByteArray& method = request.method;

    if (method == "POST" && path == "/auth/register-device")
        return registerDevice(body);
    if (method == "POST" && path == "/auth/device-activation")
        return activate(body);
    if (method == "POST" && path == "/auth/login")
        return login(body);
    // Comes before the routes below and the final 404, so an unknown path without a session is
    // answered 401.
    if (!signedIn)
        return unauthorized();
    if (method == "GET" && path == "/auth/verify")
        return reply(200, Json{{"success", true}, {"status", "authenticated"}});
    if (method == "GET" && path == "/products/all")
        return reply(200, Json{{"success", true}, {"data", m_products}});
    if (method == "GET" && path == "/staffs/all")
        return reply(200, Json{{"success", true}, {"data", m_staffs}});
    if (method == "GET" && path == "/me")
        return reply(200, Json{{"success", true}, {"data", Json{{"email", m_sessions.at(token).email}}}});
    if (method == "POST" && path == "/new-sale")
        return newSale(body);
    // Ends this session only; the same person's other sessions go on.
    if (method == "POST" && path == "/logout") {
        m_sessions.erase(token);
        return reply(200, Json{{"success", true}});
    }
    if (method == "POST" && path == "/logout-all") {
        // The email is copied first, because the erase also removes the session it was read from.
        const std::string email = m_sessions.at(token).email;
        std::erase_if(m_sessions, [&email](const auto& entry) { return entry.second.email == email; });
        return reply(200, Json{{"success", true}});
    }
    if (method == "GET" && path == "/devices")
        return devices(token);
    // Cuts off the nine characters of "/devices/" and undoes percent-encoding, so tok%2D3 is
    // looked up as tok-3.
    if (method == "DELETE" && path.startsWith("/devices/"))
        return revoke(QByteArray::fromPercentEncoding(path.mid(9)).toStdString());
    return reply(404, Json{{"message", "Not found"}});
}

Answer DemoShop::registerDevice(const Json& body) {
    const Json code = body.contains("code") && body["code"].is_object() ? body["code"] : Json::object();
    const std::string raw = text(code, "raw");
    const std::string product = text(code, "productUuid");
    // Either form will do: for a code ABC, raw must be ABC or productUuid must be #ABC. The
    // request fails only when both differ.
    if (raw != m_pairingCode && product != "#" + m_pairingCode)
        return reply(422, Json{{"success", false},
                               {"message", "This pairing code is not valid."},
                               {"errors", Json{{"code", Json::array({"Unknown pairing code."})}}}});
    // Each successful call adds a new terminal with the next counter number, so the same code can
    // pair several.
    const std::string key = newToken("term_");
    m_terminals[key] = "Counter " + std::to_string(m_nextTerminal++);
    return reply(200, Json{{"success", true}, {"key", key}});
}

void DemoShop::forgetTerminals() {
    m_terminals.clear();
    m_sessions.clear();
}

// A token that matches no terminal is answered with status 200 and "pairing", not as an error. A
// known one gets the branches, stores and staff along with its own name.
Answer DemoShop::activate(const Json& body) const {
    const auto terminal = m_terminals.find(text(body, "terminal_token"));
    if (terminal == m_terminals.end())
        return reply(200, Json{{"success", false}, {"status", "pairing"}});
    return reply(200, Json{{"success", true},
                           {"status", "active"},
                           {"branches", m_branches},
                           {"stores", m_stores},
                           {"staffs", m_staffs},
                           {"client", Json{{"id", 1}, {"name", "Tillora Demo Stores"}, {"currency", "NGN"}}},
                           {"terminal_name", terminal->second}});
}

Answer DemoShop::login(const Json& body) {
    const std::string email = text(body, "email");
    const auto pin = pins().find(email);
    // An unknown email and a wrong PIN get the same answer. The terminal is looked at only after
    // the PIN has matched.
    if (pin == pins().end() || pin->second != text(body, "password"))
        return reply(422, Json{{"success", false},
                               {"message", "These credentials do not match our records."},
                               {"errors", Json{{"password", Json::array({"The PIN is incorrect."})}}}});
    const auto terminal = m_terminals.find(text(body, "terminal_token"));
    if (terminal == m_terminals.end())
        return reply(422, Json{{"success", false}, {"message", "This terminal is not paired."}});
    Json user = Json::object();
    // Takes the whole staff entry, so the answer carries whatever fields the list has for that
    // person.
    for (const auto& staff : m_staffs)
        if (staff["email"] == email)
            user = staff;
    // Refunds are a supervisor's.
    Json abilities = Json::array({"pos:access", "pos:transactions", "pos:offline-sync"});
    // The role is tested for first, because reading a missing key with [] would insert a null role
    // into the user that is sent back.
    if (user.contains("role") && user["role"] == "Supervisor")
        abilities.push_back("pos:refunds");
    const std::string token = newToken("sess_");
    // Each login adds a session and leaves earlier ones alone, so one person can be signed in at
    // several terminals. The terminal's name is stored with the session for the device list.
    m_sessions[token] = Session{m_nextSessionId++, email, terminal->second};
    return reply(200,
                 Json{{"success", true},
                      {"data", Json{{"user", user}, {"token", token}, {"abilities", std::move(abilities)}}}});
}

Answer DemoShop::newSale(const Json& body) {
    const std::string transactionId = text(body, "transaction_id");
    // The id is what tells a repeated sale from a new one, so a sale without it is refused before
    // the database is touched.
    if (transactionId.empty())
        return reply(422, Json{{"success", false}, {"message", "A sale needs a transaction_id."}});
    sqlite3_stmt* statement = nullptr;
    // A plain INSERT, so a repeated transaction_id fails and leaves the first sale as it was.
    sqlite3_prepare_v2(m_sales, "INSERT INTO sales(transaction_id, body, received_at) VALUES(?1, ?2, ?3)", -1,
                       &statement, nullptr);
    const std::string stored = body.dump();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    sqlite3_bind_text(statement, 1, transactionId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, stored.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 3, QDateTime::currentMSecsSinceEpoch());
    const int code = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // Both text columns are bound to real strings, so the constraint that can fail here is the
    // primary key. A till that sends a sale again after losing the answer gets already_processed
    // and the sale is not counted twice.
    if (code == SQLITE_CONSTRAINT)
        return reply(409, Json{{"success", false},
                               {"already_processed", true},
                               {"message", "This sale has already been recorded."}});
    if (code != SQLITE_DONE)
        return reply(500, Json{{"message", "The sale could not be stored."}});
    return reply(201, Json{{"success", true}, {"message", "Sale recorded."}});
}

// Needs a token that is in m_sessions, since at() throws otherwise; handle has checked that before
// calling.
Answer DemoShop::devices(const std::string& token) const {
    const std::string email = m_sessions.at(token).email;
    Json list = Json::array();
    // Lists each session with the same email as the caller's, and marks the one the request came
    // with.
    for (const auto& [sessionToken, session] : m_sessions)
        if (session.email == email)
            list.push_back(Json{{"id", session.id},
                                {"token_id", "tok-" + std::to_string(session.id)},
                                {"device_name", session.terminalName},
                                {"is_current", sessionToken == token},
                                {"last_active", "Just now"},
                                {"ip_address", "127.0.0.1"}});
    return reply(200, Json{{"success", true}, {"data", list}});
}

// Takes either identifier that devices hands out: for session 3, both "3" and "tok-3" match.
Answer DemoShop::revoke(const std::string& identifier) {
    const auto erased = std::erase_if(m_sessions, [&identifier](const auto& entry) {
        const int id = entry.second.id;
        return std::to_string(id) == identifier || "tok-" + std::to_string(id) == identifier;
    });
    // erase_if returns how many sessions it removed, and none means the identifier matched
    // nothing. A revoked token is refused from the next request on.
    if (erased == 0)
        return reply(404, Json{{"success", false}, {"message", "No such device session."}});
    return reply(200, Json{{"success", true}, {"message", "Device session revoked."}});
}

} // namespace tillora::backofficedouble
