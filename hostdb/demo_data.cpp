#include "demo_data.h"

#include "value_rules.h"

#include "schema_sql.h"
#include "sqlite_db.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tavro::hostdb {

// Lot size varies evenly from 50 to 150 boxes around the 100 set here, so 20000 lots come to about
// two million pre-labels. The daily figure counts per company: with one company the lots spread
// over 20000 / 20 = 1000 days, with two over 500.
DemoOptions DemoOptions::plantScale() {
    DemoOptions options;
    options.lots = 20000;
    options.labelsPerLot = 100;
    options.lotsPerDay = 20;
    return options;
}

namespace {

// xoshiro256** seeded through splitmix64: the same seed gives the same numbers on every machine.
class Random {
public:
    // The four words are scrambled from four different counter values by a one-to-one mapping, so
    // at most one of them can be zero. That matters because a state of four zeros would produce
    // zeros forever; a seed of 0 therefore works like the others.
    explicit Random(std::uint64_t seed) {
        for (auto& word : state_) {
            seed += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            word = z ^ (z >> 31);
        }
    }
    // The result comes from state_[1] before the update, and t must be saved before state_[1] is
    // changed below. Reordering these lines gives another sequence and so another database for the
    // same seed.
    std::uint64_t next() {
        const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }
    // 0 .. n-1
    int below(int n) {
        // Scales the upper 32 random bits to the range with a multiplication instead of a
        // remainder: for n = 10 a draw of 0x80000000, half of the 32-bit range, gives 5. With n of
        // 1 or less nothing is drawn, so the sequence does not advance.
        return n <= 1 ? 0 : static_cast<int>(((next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
    }
    // lo .. hi, both included
    int between(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    // The top 53 bits, as many as a double's mantissa holds, give a value from 0 up to but not
    // including 1. Hence chance(0) is never true and chance(1) always is.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }

private:
    // k must lie between 1 and 63, since a shift by 64 is undefined; the callers pass 7 and 45.
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<std::uint64_t, 4> state_{};
};

// ---------------------------------------------------------------------------------------------
// The group's registers.

struct CompanyInfo {
    const char* razaoSocial;
    const char* nomeFantasia;
    const char* endereco;
    const char* bairro;
    const char* cidade;
    const char* uf;
    const char* cep;
    const char* telefone;
    int sif;
    QRgb color;
};

// Company n of the database is row n - 1 here. validateDemoOptions takes its upper bound from the
// size of this table, but its message spells out the 6, so a new row needs both changed.
constexpr std::array<CompanyInfo, 6> kCompanies = {{
    {"Frigorífico Vale do Taquari Ltda", "Frigo Taquari", "Rodovia BR-386, km 350", "Distrito Industrial",
     "Lajeado", "RS", "95900-000", "(51) 3714-2200", 1234, 0xFF8E1B1B},
    {"Frigorífico Boi Dourado S/A", "Boi Dourado", "Avenida Duque de Caxias, 4500", "Vila Popular",
     "Campo Grande", "MS", "79100-000", "(67) 3345-8800", 2583, 0xFFB8860B},
    {"Cooperativa Agroindustrial Planalto", "Coop Planalto", "Rua Marechal Bormann, 1200", "Efapi", "Chapecó",
     "SC", "89809-000", "(49) 3321-4100", 3310, 0xFF1E6B30},
    {"Abatedouro Serra Azul Ltda", "Serra Azul", "Rodovia GO-060, km 12", "Setor Industrial", "Goiânia", "GO",
     "74000-000", "(62) 3201-7700", 4021, 0xFF1F4E8C},
    {"Frigorífico Pampa Sul S/A", "Pampa Sul", "Avenida Sete de Setembro, 980", "Centro", "Bagé", "RS",
     "96400-000", "(53) 3242-1500", 226, 0xFF6B2D7B},
    {"Carnes Cerrado Mineiro Ltda", "Cerrado Mineiro", "Anel Viário Sul, 3300", "Distrito Industrial",
     "Uberlândia", "MG", "38400-000", "(34) 3212-9090", 1887, 0xFFC05A12},
}};

// preWeighed and frozen steer the generator as well as describing the cut: the first decides which
// items can yield an inconsistent lot, the second the NCM code and the chamber. pieceKg is a
// divisor when the pieces of a box are estimated and must not be zero.
struct ProductInfo {
    const char* code;
    const char* description;
    const char* shortDescription;
    const char* species;
    bool preWeighed;
    bool frozen;
    double pieceKg; // average weight of one piece
};

// A product's database id is 1001 plus its position, so a row inserted in the middle renumbers
// those behind it. insertOrders draws up to six different products per order, the first of them
// pre-weighed; with fewer rows, or no pre-weighed one, its loop would not end.
constexpr std::array<ProductInfo, 28> kProducts = {{
    {"100101", "Picanha Bovina Resfriada", "Picanha Resf", "BOVINO", true, false, 1.3},
    {"100123", "Contra Filé Bovino Resfriado", "Contra Filé Resf", "BOVINO", true, false, 4.5},
    {"100145", "Fraldinha Bovina Resfriada", "Fraldinha Resf", "BOVINO", true, false, 1.1},
    {"100167", "Alcatra Bovina Resfriada", "Alcatra Resf", "BOVINO", true, false, 5.5},
    {"100189", "Maminha Bovina Resfriada", "Maminha Resf", "BOVINO", true, false, 1.4},
    {"100202", "Filé Mignon Bovino Resfriado", "Filé Mignon Resf", "BOVINO", true, false, 2.2},
    {"100224", "Cupim Bovino Resfriado", "Cupim Resf", "BOVINO", true, false, 3.0},
    {"100246", "Patinho Bovino Resfriado", "Patinho Resf", "BOVINO", true, false, 4.2},
    {"100268", "Coxão Mole Bovino Resfriado", "Coxão Mole Resf", "BOVINO", true, false, 7.5},
    {"100281", "Lagarto Bovino Resfriado", "Lagarto Resf", "BOVINO", true, false, 2.8},
    {"100303", "Acém Bovino Congelado", "Acém Cong", "BOVINO", true, true, 6.0},
    {"100325", "Músculo Bovino Congelado", "Músculo Cong", "BOVINO", true, true, 2.5},
    {"100347", "Costela Bovina Congelada", "Costela Bov Cong", "BOVINO", true, true, 6.5},
    {"100369", "Coxão Duro Bovino Congelado", "Coxão Duro Cong", "BOVINO", true, true, 5.0},
    {"100382", "Paleta Bovina Congelada", "Paleta Bov Cong", "BOVINO", true, true, 7.0},
    {"100404", "Capa de Filé Bovina Resfriada", "Capa de Filé", "BOVINO", true, false, 2.0},
    {"100426", "Fígado Bovino Congelado", "Fígado Cong", "BOVINO", false, true, 5.0},
    {"100448", "Língua Bovina Congelada", "Língua Cong", "BOVINO", false, true, 1.5},
    {"200105", "Costela Suína Congelada", "Costela Suína", "SUINO", true, true, 2.0},
    {"200127", "Lombo Suíno Resfriado", "Lombo Resf", "SUINO", true, false, 3.0},
    {"200149", "Pernil Suíno com Osso Congelado", "Pernil Cong", "SUINO", true, true, 8.0},
    {"200162", "Paleta Suína Resfriada", "Paleta Suína Resf", "SUINO", true, false, 5.0},
    {"200184", "Barriga Suína Resfriada", "Barriga Resf", "SUINO", true, false, 4.0},
    {"200206", "Bisteca Suína Resfriada", "Bisteca Resf", "SUINO", true, false, 0.4},
    {"200228", "Filé Mignon Suíno Resfriado", "Mignon Suíno", "SUINO", true, false, 0.6},
    {"200241", "Copa Lombo Suína Congelada", "Copa Lombo", "SUINO", true, true, 2.5},
    {"200263", "Toucinho Suíno Congelado", "Toucinho Cong", "SUINO", false, true, 3.0},
    {"200285", "Pé Suíno Salgado", "Pé Salgado", "SUINO", false, false, 0.3},
}};

// The flags first, random and last count only when samples is set, and count only when random is
// set too. They go into the database and also drive drawSamples, so the stored rules and the
// generated samples agree.
struct DestinationInfo {
    const char* description;
    const char* abbreviation;
    bool samples; // UTILIZA_COLETA_LOTE
    bool first;
    bool random;
    bool last;
    int count;
    int lotFormat;
    bool exportMarket;
    int weight; // share of the sales orders
};

// The position plus one is the database id, and the same position selects the importer in
// kImporters, so both tables must change together. The weights add up to 100 over the whole table
// and to 65 over the rows that take samples.
constexpr std::array<DestinationInfo, 8> kDestinations = {{
    {"Mercado Interno", "MI", false, false, false, false, 0, 1, false, 30},
    {"União Europeia - Cota Hilton", "UE", true, true, true, true, 2, 2, true, 15},
    {"China", "CN", true, true, true, false, 3, 3, true, 20},
    {"Chile", "CL", true, true, false, true, 0, 1, true, 8},
    {"Rússia", "RU", false, false, false, false, 0, 2, true, 5},
    {"Oriente Médio - Halal", "HL", true, false, true, true, 2, 1, true, 10},
    {"Estados Unidos", "US", true, true, true, true, 1, 3, true, 7},
    {"Hong Kong", "HK", true, true, false, false, 0, 3, true, 5},
}};

struct ClientInfo {
    const char* name;
    const char* city;
    const char* country;
};

constexpr std::array<ClientInfo, 8> kDomesticClients = {{
    {"Supermercados Bom Preço Ltda", "Porto Alegre", "Brasil"},
    {"Distribuidora Gaúcha de Carnes Ltda", "Caxias do Sul", "Brasil"},
    {"Atacadão do Sul Comércio de Alimentos", "Curitiba", "Brasil"},
    {"Casa de Carnes Boi Gordo", "Campinas", "Brasil"},
    {"Rede Mais Econômica Supermercados", "São Paulo", "Brasil"},
    {"Churrascaria Fogo de Chão Alimentos", "Belo Horizonte", "Brasil"},
    {"Comercial de Alimentos Nordeste S/A", "Recife", "Brasil"},
    {"Cozinha Industrial Sabor & Cia", "Florianópolis", "Brasil"},
}};

// One importer per export destination (same order as kDestinations; the domestic one unused).
constexpr std::array<ClientInfo, 8> kImporters = {{
    {"", "", ""},
    {"Hilton Beef Trading BV", "Roterdã", "Países Baixos"},
    {"Shanghai Jinhai Meat Import Co.", "Xangai", "China"},
    {"Comercial Andina de Carnes SpA", "Santiago", "Chile"},
    {"Moskva Prodimport OOO", "Moscou", "Rússia"},
    {"Al Rawabi Halal Foods LLC", "Dubai", "Emirados Árabes Unidos"},
    {"Atlantic Premium Meats Inc.", "Miami", "Estados Unidos"},
    {"Kowloon Fresh Meat Ltd.", "Hong Kong", "China"},
}};

struct ChamberInfo {
    const char* code;
    const char* description;
    double minimum;
    double maximum;
    bool frozen;
};

// insertLot picks chambers by position: 1 for frozen products, 0 or 2 for the others. Reordering
// the rows would store frozen boxes in a chilled chamber.
constexpr std::array<ChamberInfo, 3> kChambers = {{
    {"01", "Câmara 01 - Resfriados", 0.0, 4.0, false},
    {"02", "Câmara 02 - Congelados", -25.0, -18.0, true},
    {"03", "Câmara 03 - Estocagem Exportação", -2.0, 2.0, false},
}};
constexpr int kStreets = 4;   // Rua A .. D
constexpr int kBuildings = 4; // Prédio 1 .. 4
constexpr int kLevels = 3;    // Nível 1 .. 3
// 4 x 4 x 3 = 48 addresses. insertStorage creates exactly this many per chamber and insertLot
// draws a number from 1 to 48, so a stored box points at an address that exists.
constexpr int kAddressesPerChamber = kStreets * kBuildings * kLevels;

constexpr std::array<const char*, 4> kOrderKinds = {"Desossa Bovinos", "Cortes Suínos",
                                                    "Porcionados Exportação", "Cortes Especiais"};
// Stand in as the people who mark samples when the options name no users. The first entry is also
// the user stamped on weight-limit changes, whether or not users are given.
constexpr std::array<const char*, 3> kManualSamplers = {"SUPERVISOR", "CQ_ANA", "CQ_PAULO"};

// ---------------------------------------------------------------------------------------------
// Values as the database stores them.

// "YYYY-MM-DD HH:MM:SS"; seconds past the end of the day carry into the following days.
struct Iso {
    // 19 characters and a terminator, in a fixed buffer that needs no heap allocation for the many
    // dates of a load.
    char text[20];
};

// The seconds must not be negative. A sample collected at second 89999 of its lot day, for
// example, moves one day on and leaves 3599, written as 00:59:59 of the next day.
Iso isoAt(const QDate& day, int seconds) {
    const QDate date = day.addDays(seconds / 86400);
    seconds %= 86400;
    Iso iso{};
    // Writes the value right-aligned with leading zeros, taking the last digit first: put(5, 7, 2)
    // stores '7' at position 6 and '0' at position 5. Digits beyond the given width are dropped.
    auto put = [&iso](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            iso.text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, date.year(), 4);
    iso.text[4] = '-';
    put(5, date.month(), 2);
    iso.text[7] = '-';
    put(8, date.day(), 2);
    iso.text[10] = ' ';
    put(11, seconds / 3600, 2);
    iso.text[13] = ':';
    put(14, seconds / 60 % 60, 2);
    iso.text[16] = ':';
    put(17, seconds % 60, 2);
    return iso;
}

// Called only when a value is bound; sums and comparisons stay in integer grams, so a lot's
// produced weight is exactly the sum of its boxes. 25431 g becomes 25.431.
double kg(std::int64_t grams) {
    return static_cast<double>(grams) / 1000.0;
}

// Eight random digits, a four-digit branch of which only the last two places are filled, and two
// check digits. Nothing compares the result with numbers already drawn.
std::string cnpj(Random& random, int branch) {
    std::array<int, 14> d{};
    for (int i = 0; i < 8; ++i)
        d[static_cast<std::size_t>(i)] = random.below(10);
    d[8] = 0;
    d[9] = 0;
    d[10] = branch / 10 % 10;
    d[11] = branch % 10;
    // The weights are aligned to the right end: 12 digits start at the second weight (5), 13
    // digits at the first (6). A sum of 102 leaves 3 when divided by 11 and gives 8; a sum of 120
    // leaves 10 and gives 1; rests of 0 and 1 give 0.
    auto checkDigit = [&](int length) {
        static constexpr std::array<int, 13> weights = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int sum = 0;
        for (int i = 0; i < length; ++i)
            sum += d[static_cast<std::size_t>(i)] * weights[static_cast<std::size_t>(13 - length + i)];
        int rest = sum % 11;
        return rest < 2 ? 0 : 11 - rest;
    };
    d[12] = checkDigit(12);
    // The second check digit covers the first one, so d[12] has to be set before this call.
    d[13] = checkDigit(13);
    // The punctuated number has 18 characters (2+1+3+1+3+1+4+1+2), plus the terminator.
    char text[19];
    std::snprintf(text, sizeof text, "%d%d.%d%d%d.%d%d%d/%d%d%d%d-%d%d", d[0], d[1], d[2], d[3], d[4], d[5],
                  d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13]);
    return text;
}

// The company's logo: a coloured badge with a stylised head of cattle, drawn with shapes only.
QByteArray drawLogo(QRgb color, int variant) {
    QImage image(192, 96, QImage::Format_ARGB32);
    // The area outside the rounded badge stays transparent, which both the ARGB format and PNG
    // preserve.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor base(color);
        painter.setPen(QPen(base.darker(160), 4));
        painter.setBrush(base);
        painter.drawRoundedRect(QRectF(4, 4, 184, 88), 18, 18);

        painter.setPen(Qt::NoPen);
        painter.setBrush(base.lighter(150));
        // Three bars whose heights rotate with the variant, each centred on y = 48, the middle of
        // the image. For variant 1 the insets are 6, 12 and 0, so the bars start at 28, 34 and 22
        // with heights of 40, 28 and 52.
        for (int i = 0; i < 3; ++i)
            painter.drawRect(
                QRectF(104 + i * 26, 22 + (variant + i) % 3 * 6, 16, 52 - (variant + i) % 3 * 12));

        // The head: horns, face and muzzle.
        painter.setBrush(QColor(250, 246, 236));
        // A closed outline that begins and ends at the left horn's tip (18, 26). It is filled
        // before the face, which covers the crossbar between the horns.
        QPainterPath horns;
        horns.moveTo(18, 26);
        horns.cubicTo(22, 44, 34, 46, 44, 42);
        horns.lineTo(72, 42);
        horns.cubicTo(82, 46, 94, 44, 98, 26);
        horns.cubicTo(92, 36, 82, 36, 72, 34);
        horns.lineTo(44, 34);
        horns.cubicTo(34, 36, 24, 36, 18, 26);
        painter.drawPath(horns);
        QPolygonF face;
        face << QPointF(40, 36) << QPointF(76, 36) << QPointF(70, 70) << QPointF(58, 84) << QPointF(46, 70);
        painter.drawPolygon(face);
        painter.setBrush(base.darker(140));
        painter.drawEllipse(QPointF(51, 52), 3.5, 3.5);
        painter.drawEllipse(QPointF(65, 52), 3.5, 3.5);
        painter.drawEllipse(QRectF(50, 70, 16, 10));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// A prepared INSERT bound column by column: each value is bound to the next parameter.

class Insert {
public:
    // SQLite numbers parameters from 1, so the buffer list has one extra slot and index_ can
    // address it directly. The list is never resized afterwards, which keeps the addresses handed
    // to SQLite valid.
    Insert(sqlite3* db, std::string_view sql)
        : db_(db), statement_(db, sql), texts_(static_cast<std::size_t>(statement_.parameterCount()) + 1) {}

    Insert& value(std::int64_t v) { return bound(sqlite3_bind_int64(handle(), ++index_, v)); }
    // Without this overload an int argument would be ambiguous between the 64-bit integer and the
    // double version.
    Insert& value(int v) { return value(static_cast<std::int64_t>(v)); }
    Insert& value(double v) { return bound(sqlite3_bind_double(handle(), ++index_, v)); }
    // The pointer must not be null, as its length is measured here; a text that may be absent goes
    // through valueIf.
    Insert& value(const char* text) { return value(std::string_view(text)); }
    Insert& value(const std::string& text) { return value(std::string_view(text)); }
    Insert& value(const Iso& iso) { return value(std::string_view(iso.text, 19)); }
    // Texts are kept in the statement's own buffers until the next row: no copy by SQLite.
    Insert& value(std::string_view text) {
        // The index advances once, here, and the bind below uses the same number. SQLITE_STATIC
        // makes SQLite read straight from this buffer when the row is run, so its content has to
        // stay unchanged until then; assign reuses its capacity from row to row.
        std::string& kept = texts_[static_cast<std::size_t>(++index_)];
        kept.assign(text);
        return bound(
            sqlite3_bind_text(handle(), index_, kept.data(), static_cast<int>(kept.size()), SQLITE_STATIC));
    }
    // SQLite takes its own copy, so the bytes may belong to a temporary such as the result of
    // drawLogo.
    Insert& value(const QByteArray& blob) {
        return bound(sqlite3_bind_blob(handle(), ++index_, blob.constData(), static_cast<int>(blob.size()),
                                       SQLITE_TRANSIENT));
    }
    Insert& null() { return bound(sqlite3_bind_null(handle(), ++index_)); }
    // Only the binding is conditional: the caller has already computed v, including random draws
    // in it, so the sequence advances the same way when NULL is stored. A null text pointer is
    // accepted when present is false, because value is then not called.
    template <typename T> Insert& valueIf(bool present, const T& v) { return present ? value(v) : null(); }

    // Ends one row. Columns must have been bound in the order of the question marks, because only
    // their sequence links a value to its parameter. The reset makes the statement ready to run
    // again, and index_ = 0 sends the next value to parameter 1. A reset keeps old bindings, so a
    // column skipped in the next row would silently repeat the former value.
    void run() {
        const int rc = sqlite3_step(handle());
        if (rc != SQLITE_DONE)
            data::check(db_, rc);
        sqlite3_reset(handle());
        index_ = 0;
    }

private:
    sqlite3_stmt* handle() const { return statement_.handle(); }
    Insert& bound(int rc) {
        if (rc != SQLITE_OK)
            data::check(db_, rc);
        return *this;
    }
    sqlite3* db_;
    // Declared before texts_ because the constructor sizes that list from this statement's
    // parameter count, and members are initialised in the order of declaration.
    data::Statement statement_;
    std::vector<std::string> texts_;
    int index_ = 0;
};

// The query must return a row, as COUNT(*) does even for an empty table; the result of the step is
// not looked at.
std::int64_t countRows(sqlite3* db, std::string_view sql) {
    data::Statement statement(db, sql);
    statement.step();
    return sqlite3_column_int64(statement.handle(), 0);
}

// Restores a connection setting changed for the duration of the load.
class PragmaScope {
public:
    PragmaScope(sqlite3* db, std::string name, const std::string& value) : db_(db), name_(std::move(name)) {
        data::Statement read(db, "PRAGMA " + name_);
        if (read.step())
            previous_ = std::to_string(sqlite3_column_int64(read.handle(), 0));
        data::Connection::borrow(db).exec("PRAGMA " + name_ + " = " + value);
    }
    PragmaScope(const PragmaScope&) = delete;
    PragmaScope& operator=(const PragmaScope&) = delete;
    // Uses the C call and ignores its result, because a destructor may run while an exception is
    // already unwinding the load.
    ~PragmaScope() {
        if (!previous_.empty())
            sqlite3_exec(db_, ("PRAGMA " + name_ + " = " + previous_).c_str(), nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_;
    std::string name_;
    std::string previous_;
};

// The load's transaction. A plain transaction when none is open: an enclosing savepoint would keep
// every statement's undo records until the end, in a temporary file as large as the load.
class LoadTransaction {
public:
    explicit LoadTransaction(sqlite3* db) : db_(db) {
        // Autocommit is on exactly when no transaction is open. Otherwise BEGIN would fail, so the
        // load nests in the caller's transaction as a savepoint.
        if (sqlite3_get_autocommit(db))
            data::Connection::borrow(db).exec("BEGIN");
        else
            savepoint_.emplace(db, "demo_data");
    }
    LoadTransaction(const LoadTransaction&) = delete;
    LoadTransaction& operator=(const LoadTransaction&) = delete;
    // Rolls back only a transaction begun here and not yet committed. In the nested case the
    // cleanup is left to the destruction of the savepoint object.
    ~LoadTransaction() {
        if (!done_ && !savepoint_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        if (savepoint_)
            savepoint_->release();
        else
            data::Connection::borrow(db_).exec("COMMIT");
        // Set last: if COMMIT fails with an exception, done_ is still false and the destructor
        // rolls the load back.
        done_ = true;
    }

private:
    sqlite3* db_;
    std::optional<data::Savepoint> savepoint_;
    bool done_ = false;
};

// ---------------------------------------------------------------------------------------------
// The generator.

struct OrderItem {
    int productIndex;
    int destinationIndex;
};

// The part of an order that insertLot needs afterwards. closingSeconds is drawn for open orders as
// well, but is used only when closed is true.
struct ProductionOrder {
    std::int64_t id;
    bool closed;
    int closingSeconds; // time of day the order was closed
    std::vector<OrderItem> items;
};

// One weighed box of the lot being built. The boxes are held in memory because the samples can be
// drawn only once the lot's size and last weighing time are known, and the lot row, written first,
// needs their totals. The value -1 or a null pointer stands for SQL NULL in the fields so marked.
struct Label {
    std::int64_t id;
    std::int64_t order;
    int sequence;
    int seconds; // weighing time, seconds of the lot day
    int scale;
    std::int64_t tareGrams;
    std::int64_t netGrams;
    int pieces;
    char sample;          // 'S' or 'N'
    int automatic;        // -1 null, 0 manual, 1 automatic
    int markedSeconds;    // -1 null
    // Points into the generator's samplers_ strings, which must not change while labels are in
    // use.
    const char* markedBy; // null for none
    int collectedSeconds; // -1 null
    bool atClosing;
    bool last;
};

class Generator {
public:
    // The options are kept by reference and have to outlive the generator. User names are
    // upper-cased through QString, which handles accented UTF-8 letters as well.
    Generator(sqlite3* db, const DemoOptions& options) : db_(db), options_(options), random_(options.seed) {
        // Hand marks are made by the demonstration's users, or by the plant's quality staff.
        for (const DemoUser& user : options.users)
            samplers_.push_back(QString::fromStdString(user.user).toUpper().toStdString());
        if (samplers_.empty())
            samplers_.assign(kManualSamplers.begin(), kManualSamplers.end());
    }

    // Meant to be called once per object, since counters and summary carry on from their last
    // values. planDays must precede insertOrdersAndLots, which reads its calendar; the order of
    // the other steps also fixes which random numbers each of them gets.
    DemoSummary run() {
        insertCompanies();
        insertProducts();
        insertDestinations();
        insertStorage();
        planDays();
        insertOrdersAndLots();
        return summary_;
    }

private:
    void insertCompanies() {
        Insert insert(db_,
                      R"(INSERT INTO "TAVRO_FIS.EMPRESA" (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ,
            INSCRICAO_ESTADUAL, ENDERECO, BAIRRO, CIDADE, UF, CEP, TELEFONE, NUMERO_SIF, LOGOTIPO,
            CONTABILIZACAO_ONLINE, ATIVO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,'S'))");
        for (int c = 1; c <= options_.companies; ++c) {
            const CompanyInfo& info = kCompanies[static_cast<std::size_t>(c - 1)];
            // The second company posts its accounting online (the only one when there is one company).
            const bool online = c == 2 || options_.companies == 1;
            // In a chained call each step finishes before the arguments of the next are evaluated,
            // a C++17 guarantee. The CNPJ is therefore drawn before the state registration on
            // every compiler, and the same seed gives the same row.
            insert.value(c)
                .value(info.razaoSocial)
                .value(info.nomeFantasia)
                .value(cnpj(random_, 1))
                .value(std::to_string(random_.between(100000000, 999999999)))
                .value(info.endereco)
                .value(info.bairro)
                .value(info.cidade)
                .value(info.uf)
                .value(info.cep)
                .value(info.telefone)
                .value(info.sif)
                .value(drawLogo(info.color, c))
                .value(online ? 1 : 0)
                .run();
            ++summary_.companies;
        }
    }

    void insertProducts() {
        Insert insert(db_, R"(INSERT INTO "TAVRO_VEN.PRODUTO" (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO,
            DESCRICAO_REDUZIDA, UNIDADE, ESPECIE, NCM, PESO_PADRAO_CAIXA, UTILIZA_PRE_PESAGEM, ATIVO)
            VALUES (?,?,?,?,'KG',?,?,?,?,'S'))");
        for (std::size_t p = 0; p < kProducts.size(); ++p) {
            const ProductInfo& info = kProducts[p];
            // Species and state select the NCM code; a species other than BOVINO takes one of the
            // two 0203 codes.
            const bool bovine = std::string_view(info.species) == "BOVINO";
            insert.value(productId(static_cast<int>(p)))
                .value(info.code)
                .value(info.description)
                .value(info.shortDescription)
                .value(info.species)
                .value(bovine ? (info.frozen ? "0202.30.00" : "0201.30.00")
                              : (info.frozen ? "0203.29.00" : "0203.19.00"))
                .value(25.0)
                .value(info.preWeighed ? 1 : 0)
                .run();
            ++summary_.products;
        }
    }

    void insertDestinations() {
        Insert insert(db_, R"(INSERT INTO "TAVRO_PEC.DESTINO_ABATE" (ID_DESTINO_ABATE, DESCRICAO, SIGLA,
            UTILIZA_COLETA_LOTE, COLETA_PRIMEIRA_CAIXA_LOTE, COLETA_ALEATORIA_CAIXA_LOTE, COLETA_ULTIMA_CAIXA_LOTE,
            QTDE_CAIXA_COLETA_LOTE, FORMATACAO_LOTE, ATIVO) VALUES (?,?,?,?,?,?,?,?,?,'S'))");
        for (std::size_t d = 0; d < kDestinations.size(); ++d) {
            const DestinationInfo& info = kDestinations[d];
            // insertOrders writes the same index plus one as the destination of a sales order.
            insert.value(static_cast<int>(d) + 1)
                .value(info.description)
                .value(info.abbreviation)
                .value(info.samples ? 1 : 0)
                .value(info.first ? 1 : 0)
                .value(info.random ? 1 : 0)
                .value(info.last ? 1 : 0)
                .value(info.count)
                .value(info.lotFormat)
                .run();
            ++summary_.destinations;
        }
    }

    void insertStorage() {
        Insert chamber(db_,
                       R"(INSERT INTO "TAVRO_MAT.CAMARA" (ID_CAMARA, CODIGO_EMPRESA, CODIGO_CAMARA, DESCRICAO,
            TEMPERATURA_MINIMA, TEMPERATURA_MAXIMA, ATIVO) VALUES (?,?,?,?,?,?,'S'))");
        Insert address(db_,
                       R"(INSERT INTO "TAVRO_MAT.ENDERECO_ALMOXARIFADO" (ID_ENDERECO_ALMOXARIFADO, ID_CAMARA,
            BUSCA, DESCRICAO, CAPACIDADE_CAIXAS, ATIVO) VALUES (?,?,?,?,?,'S'))");
        for (int c = 1; c <= options_.companies; ++c) {
            for (std::size_t k = 0; k < kChambers.size(); ++k) {
                const ChamberInfo& info = kChambers[k];
                // The chamber row and its addresses share this id: position 1 of company 2 is
                // chamber 22.
                const int chamberId = chamberIdOf(c, static_cast<int>(k));
                chamber.value(chamberId)
                    .value(c)
                    .value(info.code)
                    .value(info.description)
                    .value(info.minimum)
                    .value(info.maximum)
                    .run();
                ++summary_.chambers;
                int n = 0;
                for (int street = 0; street < kStreets; ++street)
                    for (int building = 1; building <= kBuildings; ++building)
                        for (int level = 1; level <= kLevels; ++level) {
                            const char letter = static_cast<char>('A' + street);
                            char search[21];
                            std::snprintf(search, sizeof search, "%c-%02d-%d", letter, building, level);
                            char description[61];
                            std::snprintf(description, sizeof description, "Rua %c - Prédio %d - Nível %d",
                                          letter, building, level);
                            // n runs from 1 to 48 within the chamber, street by street, then
                            // building, then level. B-02-3 is number 12 + 3 + 3 = 18, so in
                            // chamber 22 it has the id 22018. insertLot computes ids of the same
                            // form instead of looking them up.
                            address.value(chamberId * 1000 + ++n)
                                .value(chamberId)
                                .value(search)
                                .value(description)
                                .value(240)
                                .run();
                            ++summary_.addresses;
                        }
            }
        }
    }

    // Days with lots: up to today and the day after; the count of lots of each company and day,
    // the oldest days giving way when the requested number of lots is smaller.
    void planDays() {
        const int perDay = options_.lotsPerDay;
        const int perDayAll = perDay * options_.companies;
        // Rounds up to whole days. With 45 lots, 10 per company and day and 2 companies, 20 fit in
        // a day and (45 + 19) / 20 gives 3 days. Zero lots give zero days, and insertOrdersAndLots
        // then writes orders only.
        const int days = options_.lots == 0 ? 0 : (options_.lots + perDayAll - 1) / perDayAll;
        // From three days on, the last one is tomorrow: 3 days are yesterday, today and tomorrow.
        // Two days are yesterday and today, and a single day is today.
        firstLotDay_ = options_.today.addDays(days >= 3 ? -(days - 2) : -(std::max(days, 1) - 1));
        lotCounts_.assign(static_cast<std::size_t>(days),
                          std::vector<int>(static_cast<std::size_t>(options_.companies), perDay));
        // Less than one full day's total because of the rounding above, so the oldest day alone
        // absorbs it and keeps at least one lot. In the example 15 lots are surplus: the rounds
        // below take 8 from the first company and 7 from the second, leaving 2 and 3 lots on that
        // day.
        int excess = days * perDayAll - options_.lots;
        for (auto& day : lotCounts_) {
            while (excess > 0 && std::any_of(day.begin(), day.end(), [](int n) { return n > 0; })) {
                for (int& n : day)
                    if (excess > 0 && n > 0) {
                        --n;
                        --excess;
                    }
            }
        }
    }

    void insertOrdersAndLots() {
        Insert sale(db_,
                    R"(INSERT INTO "TAVRO_VEN.ORDEM_VENDA" (ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE,
            NUMERO_PEDIDO, DATA_EMISSAO, DATA_ENTREGA, CLIENTE, CIDADE_DESTINO, PAIS_DESTINO, SITUACAO)
            VALUES (?,?,?,?,?,?,?,?,?,?))");
        Insert order(db_,
                     R"(INSERT INTO "TAVRO_PCP.TABELA_PCP" (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_PROGRAMACAO,
            DESCRICAO, SITUACAO, TURNO, DATA_CRIACAO, USUARIO_CRIACAO, DATA_ENCERRAMENTO, USUARIO_ENCERRAMENTO)
            VALUES (?,?,?,?,?,?,?,'PCP',?,?))");
        Insert item(db_, R"(INSERT INTO "TAVRO_PCP.ITEM_TABELA_PCP" (ID_ITEM_TABELA_PCP, ID_TABELA_PCP,
            SEQUENCIAL_PRODUTO, ID_ORDEM_VENDA, QUANTIDADE, QUANTIDADE_CAIXAS, QUANTIDADE_PRODUZIDA)
            VALUES (?,?,?,?,?,?,?))");
        Insert lot(db_, R"(INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA,
            SEQUENCIAL_PRODUTO, DATA_LOTE, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO,
            DATA_CRIACAO, USUARIO_CRIACAO, DATA_FECHAMENTO, USUARIO_ALTERACAO_PESO, DATA_ALTERACAO_PESO)
            VALUES (?,?,?,?,?,?,?,?,?,?,'PCP',?,?,?))");
        Insert label(
            db_, R"(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP,
            SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, DATA_CRIACAO, USUARIO_CRIACAO, NUMERO_BALANCA, PESO_BRUTO, TARA,
            PESO_LIQUIDO, PECAS, AMOSTRA, AMOSTRA_AUTOMATICA, DATA_SEPARACAO_AMOSTRA, USER_SEPARACAO_AMOSTRA,
            DATA_COLETA_AMOSTRA, AMOSTRA_SETADA_ENC_OP, ULTIMA_ETIQUETA_LOTE)
            VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?))");
        Insert entry(
            db_, R"(INSERT INTO "TAVRO_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO,
            NUMERO_CAIXA, ID_ENDERECO_ALMOXARIFADO, DATA_ENTRADA, PESO_LIQUIDO, SITUACAO) VALUES (?,?,?,?,?,?,?,'E'))");
        Insert production(db_, R"(INSERT INTO "TAVRO_PCP.PRODUCAO_AUTOMATICA" (ID_PRODUCAO_AUTOMATICA,
            ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, DATA_PRODUCAO, LINHA_PRODUCAO, USUARIO) VALUES (?,?,?,?,?,?))");
        // The helpers find the statements by position: 0 sale, 1 order, 2 item, 3 lot, 4 label, 5
        // entry, 6 production. The pointers refer to locals of this function, so insertOrders and
        // insertLot may run only from within it.
        statements_ = {&sale, &order, &item, &lot, &label, &entry, &production};

        // At least two orders a day, so both shifts occur, and at most five: 20 lots a day give 5,
        // 4 lots a day give 2.
        const int ordersPerDay = std::clamp(options_.lotsPerDay / 4, 2, 5);
        const int lotDays = static_cast<int>(lotCounts_.size());
        // Production is programmed a few days before the first lot day and after the last one.
        const QDate lastLotDay = firstLotDay_.addDays(std::max(lotDays, 1) - 1);
        const QDate firstOrderDay = firstLotDay_.addDays(-3);
        // today is included because the lots may end today or tomorrow; open orders then reach at
        // least three days past today.
        const QDate lastOrderDay = std::max(lastLotDay, options_.today).addDays(3);
        for (QDate day = firstOrderDay; day <= lastOrderDay; day = day.addDays(1)) {
            // Negative on the programming days before the first lot day, and beyond the table
            // after the last; both cases get orders without lots.
            const int dayIndex = static_cast<int>(firstLotDay_.daysTo(day));
            for (int c = 1; c <= options_.companies; ++c) {
                std::vector<ProductionOrder> orders = insertOrders(day, c, ordersPerDay);
                if (dayIndex >= 0 && dayIndex < lotDays)
                    insertLots(
                        day, c,
                        lotCounts_[static_cast<std::size_t>(dayIndex)][static_cast<std::size_t>(c - 1)],
                        orders);
            }
        }
    }

    // Writes one company's sales orders and production orders for a day and returns the production
    // orders, from whose items insertLot picks. Each returned order has as its first item a
    // pre-weighed cut for a sampling market, so a lot that needs samples finds a source on every
    // lot day. Days before today are closed throughout: sales F, production E, full quantity
    // produced.
    std::vector<ProductionOrder> insertOrders(const QDate& day, int company, int count) {
        Insert& sale = *statements_[0];
        Insert& order = *statements_[1];
        Insert& item = *statements_[2];
        const bool past = day < options_.today;

        // The sales orders the day's production serves; the first goes to a market that samples lots.
        const int salesCount = count + 2;
        std::vector<std::pair<std::int64_t, int>> sales; // id, destination index
        for (int s = 0; s < salesCount; ++s) {
            const int destination = pickDestination(s == 0);
            const DestinationInfo& info = kDestinations[static_cast<std::size_t>(destination)];
            const ClientInfo& client = info.exportMarket
                                           ? kImporters[static_cast<std::size_t>(destination)]
                                           : kDomesticClients[static_cast<std::size_t>(
                                                 random_.below(static_cast<int>(kDomesticClients.size())))];
            const std::int64_t id = ++salesOrderId_;
            sale.value(id)
                .value(company)
                .value(destination + 1)
                .value(static_cast<std::int64_t>(40000 + id))
                .value(isoAt(day.addDays(-random_.between(2, 15)), 0))
                .value(isoAt(day.addDays(random_.between(3, 20)), 0))
                .value(client.name)
                .value(client.city)
                .value(client.country)
                .value(past ? "F" : "A")
                .run();
            sales.emplace_back(id, destination);
            ++summary_.salesOrders;
        }

        std::vector<ProductionOrder> orders;
        for (int o = 0; o < count; ++o) {
            ProductionOrder production;
            production.id = ++productionOrderId_;
            production.closed = past;
            // Between 22:00:00 and 22:59:59 of the order's day.
            production.closingSeconds = 22 * 3600 + random_.below(3600);
            const int shift = o % 2 + 1;
            char description[61];
            std::snprintf(
                description, sizeof description, "%s - Turno %d",
                kOrderKinds[static_cast<std::size_t>(random_.below(static_cast<int>(kOrderKinds.size())))],
                shift);
            order.value(production.id)
                .value(company)
                .value(isoAt(day, 0))
                .value(description)
                .value(past ? "E" : "A")
                .value(shift)
                .value(isoAt(day.addDays(-1), 15 * 3600 + random_.below(3 * 3600)))
                .valueIf(past, isoAt(day, production.closingSeconds))
                .valueIf(past, std::string("PCP"))
                .run();
            ++summary_.productionOrders;

            // Distinct products, the first a pre-weighed cut for the sampling market; the sales order
            // (and so the destination) of each item.
            const int itemCount = random_.between(3, 6);
            std::vector<int> chosen;
            while (static_cast<int>(chosen.size()) < itemCount) {
                const int p = random_.below(static_cast<int>(kProducts.size()));
                // The first product is redrawn until it is a pre-weighed one; the later ones only
                // have to differ from those already chosen.
                const bool fits = !chosen.empty() || kProducts[static_cast<std::size_t>(p)].preWeighed;
                if (fits && std::find(chosen.begin(), chosen.end(), p) == chosen.end())
                    chosen.push_back(p);
            }
            for (std::size_t k = 0; k < chosen.size(); ++k) {
                const int p = chosen[k];
                // The first item takes the first sales order, the one drawn from the sampling
                // markets; the others take any of the day's sales.
                const auto& [saleId, destination] =
                    sales[static_cast<std::size_t>(k == 0 ? 0 : random_.below(salesCount))];
                // Multiples of 50 from 2000 to 12000, so the box count below divides evenly: 80 to
                // 480 boxes at the 25 kg standard weight stored with the products.
                const int quantity = random_.between(40, 240) * 50;
                item.value(++orderItemId_)
                    .value(production.id)
                    .value(productId(p))
                    .value(saleId)
                    .value(static_cast<double>(quantity))
                    .value(quantity / 25)
                    .value(past ? static_cast<double>(quantity) : 0.0)
                    .run();
                production.items.push_back({p, destination});
                ++summary_.orderItems;
            }
            orders.push_back(std::move(production));
        }
        return orders;
    }

    // A weighted draw: the number is reduced by each weight in turn, and the row that takes it
    // below zero wins. In the sampling case the weights add up to 65; a draw of 40 falls to 25,
    // then 5, then -3, which selects index 3. The total and the walk must skip the same rows, or
    // the walk could run off the end.
    int pickDestination(bool sampling) {
        int total = 0;
        for (const auto& d : kDestinations)
            if (d.samples || !sampling)
                total += d.weight;
        int r = random_.below(total);
        for (std::size_t d = 0; d < kDestinations.size(); ++d) {
            if (sampling && !kDestinations[d].samples)
                continue;
            r -= kDestinations[d].weight;
            if (r < 0)
                return static_cast<int>(d);
        }
        return 0;
    }

    // The situation of a lot by its day: old lots are closed, some left inconsistent (samples not
    // collected); today's lots cover every situation; tomorrow's are still open.
    char situationOf(const QDate& day, int sequence, int count) {
        const qint64 age = day.daysTo(options_.today);
        if (age < 0)
            return 'A';
        if (age == 0) {
            if (count >= 3) {
                // With three or more lots the first, second and last are fixed, so each company
                // shows all three situations today; only the lots between them are drawn, 40%
                // closed, 20% inconsistent and 40% open.
                if (sequence == 1)
                    return 'F';
                if (sequence == 2)
                    return 'I';
                if (sequence == count)
                    return 'A';
                const int r = random_.below(10);
                return r < 4 ? 'F' : r < 6 ? 'I' : 'A';
            }
            static constexpr std::array<char, 3> rotation = {'F', 'I', 'A'};
            return rotation[static_cast<std::size_t>(todayRotation_++ % 3)];
        }
        if (age == 1) {
            // Yesterday's lots are 60% closed, 25% inconsistent and 15% still open; older days
            // have no open lots left.
            const int r = random_.below(20);
            return r < 12 ? 'F' : r < 17 ? 'I' : 'A';
        }
        return random_.chance(0.9) ? 'F' : 'I';
    }

    void insertLots(const QDate& day, int company, int count, const std::vector<ProductionOrder>& orders) {
        for (int sequence = 1; sequence <= count; ++sequence)
            insertLot(day, company, sequence, count, orders);
    }

    // Builds one lot from its situation outwards: item, boxes, samples, weight limit, then the
    // rows. The boxes go through labels_, which drawSamples modifies in place. The lot row is
    // written before its boxes and each box before the entry and production rows that concern it,
    // keeping parents first while foreign keys are off.
    void insertLot(const QDate& day, int company, int sequence, int count,
                   const std::vector<ProductionOrder>& orders) {
        Insert& lotInsert = *statements_[3];
        Insert& labelInsert = *statements_[4];
        Insert& entryInsert = *statements_[5];
        Insert& productionInsert = *statements_[6];

        const char situation = situationOf(day, sequence, count);
        const bool finished = situation != 'A';

        // The product and production order: an inconsistent lot is one whose samples are still to
        // be collected, so it comes from an item whose destination takes samples.
        std::vector<std::pair<int, int>> candidates; // order index, item index
        for (std::size_t o = 0; o < orders.size(); ++o)
            for (std::size_t i = 0; i < orders[o].items.size(); ++i) {
                const OrderItem& it = orders[o].items[i];
                const bool sampled = kProducts[static_cast<std::size_t>(it.productIndex)].preWeighed &&
                                     kDestinations[static_cast<std::size_t>(it.destinationIndex)].samples;
                if (situation != 'I' || sampled)
                    candidates.emplace_back(static_cast<int>(o), static_cast<int>(i));
            }
        // Falls back to the full list of items, since a draw from an empty one would index past
        // its end.
        if (candidates.empty())
            for (std::size_t o = 0; o < orders.size(); ++o)
                for (std::size_t i = 0; i < orders[o].items.size(); ++i)
                    candidates.emplace_back(static_cast<int>(o), static_cast<int>(i));
        const auto [orderIndex, itemIndex] =
            candidates[static_cast<std::size_t>(random_.below(static_cast<int>(candidates.size())))];
        const ProductionOrder& mainOrder = orders[static_cast<std::size_t>(orderIndex)];
        const OrderItem& mainItem = mainOrder.items[static_cast<std::size_t>(itemIndex)];
        const int productIndex = mainItem.productIndex;
        const ProductInfo& product = kProducts[static_cast<std::size_t>(productIndex)];
        const DestinationInfo& destination =
            kDestinations[static_cast<std::size_t>(mainItem.destinationIndex)];

        // Part of the boxes may come from another order of the day programming the same cut.
        const ProductionOrder* secondOrder = nullptr;
        // The search does not stop at a match, so the last order with the same cut is taken. It is
        // then kept in 30% of the cases, and the random number is drawn only when such an order
        // exists.
        for (const auto& other : orders)
            if (&other != &mainOrder &&
                std::any_of(other.items.begin(), other.items.end(),
                            [&](const OrderItem& it) { return it.productIndex == productIndex; }))
                secondOrder = &other;
        if (secondOrder && !random_.chance(0.3))
            secondOrder = nullptr;

        // Weighing: the lot's boxes fill a slot of the production day.
        const int average = options_.labelsPerLot;
        // From half to one and a half times the average, 50 to 150 for 100; integer halving makes
        // an average of 1 give exactly 1.
        const int labelCount = std::max(1, random_.between(average - average / 2, average + average / 2));
        // The lots of a day share the 18 hours from 05:00 to 23:00. With 10 lots a slot is 6480
        // seconds. A lot starts within the first twentieth of its slot and spreads its boxes over
        // nine tenths, so it ends before the next begins as long as step is not raised to its
        // minimum of 1.
        const int slot = 18 * 3600 / std::max(count, 1);
        const int start = 5 * 3600 + (sequence - 1) * slot + random_.below(std::max(slot / 20, 1));
        const int step = std::max(1, slot * 9 / 10 / labelCount);
        labels_.clear();
        std::int64_t producedGrams = 0;
        for (int n = 1; n <= labelCount; ++n) {
            Label l{};
            l.id = ++labelId_;
            // The boxes after the middle belong to the second order: with 100 boxes, numbers 51 to
            // 100.
            l.order = secondOrder && n > labelCount / 2 ? secondOrder->id : mainOrder.id;
            l.sequence = n;
            // The random part is smaller than step, so weighing times strictly increase and the
            // last label holds the latest time.
            l.seconds = start + (n - 1) * step + random_.below(std::max(step / 2, 1));
            l.scale = random_.between(1, 4);
            l.netGrams = random_.between(18000, 32000);
            l.tareGrams = random_.between(800, 1200);
            // Net weight over average piece weight, rounded to the nearest whole number and varied
            // by one: 25 kg of 1.3 kg pieces is 19.2, so 18 to 20 pieces. Heavy cuts still count
            // at least one.
            l.pieces = std::max(
                1, static_cast<int>(static_cast<double>(l.netGrams) / 1000.0 / product.pieceKg + 0.5) +
                       random_.between(-1, 1));
            l.sample = 'N';
            l.automatic = -1;
            l.markedSeconds = -1;
            l.markedBy = nullptr;
            l.collectedSeconds = -1;
            l.last = finished && n == labelCount;
            producedGrams += l.netGrams;
            labels_.push_back(l);
        }
        const int lastSeconds = labels_.back().seconds;

        // Has to come before the rows are written, because the lot's sample total and the labels'
        // marks are read from labels_ below.
        drawSamples(situation, destination, mainOrder, lastSeconds);

        // Weight limit: a finished lot mostly reached it (some exactly), an open one mostly not yet.
        const std::int64_t step50 = 50000;
        std::int64_t limitGrams;
        const bool complete = finished ? random_.chance(0.85) : random_.chance(0.1);
        if (complete) {
            // A reached limit is the produced weight rounded down to 50 kg, or in one case out of
            // ten exactly that weight: 2530 kg gives 2500. Below 50 kg the rounding would give
            // zero, so the produced weight is used instead.
            limitGrams = random_.chance(0.1) ? producedGrams : producedGrams / step50 * step50;
            if (limitGrams <= 0)
                limitGrams = producedGrams;
        } else {
            // At least one 50 kg step above the rounded-down weight and so strictly more than was
            // produced: 2530 kg gives a limit from 2550 to 2800.
            limitGrams = (producedGrams / step50 + random_.between(1, 6)) * step50;
        }
        if (producedGrams >= limitGrams)
            ++summary_.completeLots;

        int samples = 0;
        for (const Label& l : labels_)
            if (l.sample == 'S')
                ++samples;

        // Sets the user and date stamps below together or leaves both NULL; the history query
        // later selects lots by exactly these two columns.
        const bool limitChanged = random_.chance(0.12);
        const std::int64_t lotId = ++lotId_;
        lotInsert.value(lotId)
            .value(company)
            .value(productId(productIndex))
            .value(isoAt(day, 0))
            .value(sequence)
            .value(kg(limitGrams))
            .value(kg(producedGrams))
            .value(samples)
            .value(std::string(1, situation))
            .value(isoAt(day, std::max(0, start - 600)))
            .valueIf(finished, isoAt(day, lastSeconds + 300))
            .valueIf(limitChanged, std::string(kManualSamplers[0]))
            .valueIf(limitChanged, isoAt(day, start + random_.below(std::max(lastSeconds - start, 1))))
            .run();

        switch (situation) {
        case 'A':
            ++summary_.lotsOpen;
            break;
        case 'F':
            ++summary_.lotsClosed;
            break;
        default:
            ++summary_.lotsInconsistent;
            break;
        }
        ++summary_.lots;
        if (day == options_.today)
            ++summary_.lotsToday;

        const std::int64_t sequentialProduct = productId(productIndex);
        for (const Label& l : labels_) {
            char user[16];
            std::snprintf(user, sizeof user, "BALANCA%02d", l.scale);
            labelInsert.value(l.id)
                .value(lotId)
                .value(l.order)
                .value(sequentialProduct)
                .value(l.sequence)
                .value(isoAt(day, l.seconds))
                .value(user)
                .value(l.scale)
                .value(kg(l.netGrams + l.tareGrams))
                .value(kg(l.tareGrams))
                .value(kg(l.netGrams))
                .value(l.pieces)
                .value(std::string(1, l.sample))
                .valueIf(l.automatic >= 0, l.automatic)
                .valueIf(l.markedSeconds >= 0, isoAt(day, l.markedSeconds))
                .valueIf(l.markedBy != nullptr, l.markedBy)
                .valueIf(l.collectedSeconds >= 0, isoAt(day, l.collectedSeconds))
                .value(l.atClosing ? 1 : 0)
                .value(l.last ? 1 : 0)
                .run();
            ++summary_.preLabels;
            if (l.sample == 'S') {
                ++summary_.samples;
                if (l.automatic == 1)
                    ++summary_.automaticSamples;
                else
                    ++summary_.manualSamples;
                if (l.atClosing)
                    ++summary_.closingSamples;
                if (l.collectedSeconds < 0)
                    ++summary_.pendingSamples;
            }

            // Automatic production of the box: most boxes have it, most of those with an entry
            // lot (the box), most entry lots stored at an address of a chamber.
            if (!random_.chance(0.88))
                continue;
            // Zero means that the box has no entry lot; real ids start at 1, so it can be turned
            // into NULL below.
            std::int64_t entryId = 0;
            // Reached by 88% of the boxes, so about 81% (0.88 x 0.92) get an entry lot and about
            // 69% a storage address as well.
            if (random_.chance(0.92)) {
                entryId = ++entryLotId_;
                const bool stored = random_.chance(0.85);
                // Frozen products go to the frozen chamber; for the others a coin decides between
                // positions 0 and 2, and that number is drawn only for them.
                const int chamber = product.frozen ? 1 : random_.chance(0.5) ? 0 : 2;
                const int address =
                    chamberIdOf(company, chamber) * 1000 + 1 + random_.below(kAddressesPerChamber);
                char box[21];
                // The remainder keeps the number at seven digits and the text at ten characters,
                // so numbers start over after 9999999 entry lots.
                std::snprintf(box, sizeof box, "CX-%07lld", static_cast<long long>(entryId % 10000000));
                entryInsert.value(entryId)
                    .value(company)
                    .value(sequentialProduct)
                    .value(box)
                    .valueIf(stored, address)
                    .value(isoAt(day, l.seconds + random_.between(1200, 3600)))
                    .value(kg(l.netGrams))
                    .run();
                ++summary_.entryLots;
            }
            productionInsert.value(++productionId_)
                .value(l.id)
                .valueIf(entryId != 0, entryId)
                .value(isoAt(day, l.seconds))
                .value(l.scale <= 2 ? 1 : 2)
                .value("PRODUCAO")
                .run();
            ++summary_.automaticProductions;
        }
    }

    // Marks the samples of a lot's boxes: drawn by the destination's rules (first box, random
    // boxes, last box of a finished lot, and some drawn when a closed production order was
    // finished), a few marked by hand, and the collection of each.
    void drawSamples(char situation, const DestinationInfo& destination, const ProductionOrder& order,
                     int lastSeconds) {
        const int n = static_cast<int>(labels_.size());
        const bool finished = situation != 'A';
        auto drawAutomatic = [&](Label& l, int seconds) {
            l.sample = 'S';
            l.automatic = 1;
            l.markedSeconds = seconds;
        };
        // Finds an unmarked box that is neither the first nor the last, which have rules of their
        // own. Returns null for lots under three boxes or after eight hits on marked ones, so a
        // small lot may end with fewer samples than its destination asks for. The pointer stays
        // valid because labels_ does not grow in here.
        auto freeLabel = [&]() -> Label* {
            if (n < 3)
                return nullptr;
            for (int attempt = 0; attempt < 8; ++attempt) {
                Label& l = labels_[static_cast<std::size_t>(random_.between(1, n - 2))];
                if (l.sample != 'S')
                    return &l;
            }
            return nullptr;
        };

        if (destination.samples) {
            if (destination.first)
                drawAutomatic(labels_.front(), labels_.front().seconds);
            if (destination.random) {
                // An open lot has drawn only half so far, rounded down: 1 of 3.
                const int wanted = finished ? destination.count : destination.count / 2;
                for (int k = 0; k < wanted; ++k)
                    if (Label* l = freeLabel())
                        drawAutomatic(*l, l->seconds);
            }
            if (destination.last && finished)
                drawAutomatic(labels_.back(), labels_.back().seconds);
            // Concerns lots of past days only, since an order is closed when its day lies before
            // today.
            if (finished && order.closed && random_.chance(0.3)) {
                const int extra = random_.between(1, 2);
                for (int k = 0; k < extra; ++k)
                    if (Label* l = freeLabel()) {
                        // Never earlier than a minute after the last weighing, even if the order's
                        // closing time falls before it.
                        drawAutomatic(*l, std::max(order.closingSeconds, lastSeconds + 60));
                        l->atClosing = true;
                    }
            }
        }
        // Marks by hand (quality control), and a few marked and then unmarked again.
        if (random_.chance(0.12)) {
            // Applies to every destination, including those that take no samples, so hand-marked
            // samples can also appear in domestic lots.
            const int manual = random_.between(1, 2);
            for (int k = 0; k < manual; ++k)
                if (Label* l = freeLabel()) {
                    l->sample = 'S';
                    l->automatic = 0;
                    l->markedSeconds = l->seconds + random_.between(300, 3600);
                    l->markedBy = manualSampler();
                }
        }
        // The mark that was taken back: sample stays 'N' while the automatic flag becomes 0
        // instead of NULL, and no time or user is recorded.
        if (random_.chance(0.03))
            if (Label* l = freeLabel())
                l->automatic = 0;

        // Collection: a closed lot had every sample collected; an inconsistent one has at least one
        // still pending; in an open lot some are already collected.
        Label* lastPending = nullptr;
        bool anyPending = false;
        for (Label& l : labels_) {
            if (l.sample != 'S')
                continue;
            // For a closed lot the answer is yes without a draw. Otherwise 40% of the samples of
            // an inconsistent lot and 50% of an open one are collected, ten minutes to two hours
            // after being marked.
            const bool collected =
                situation == 'F' || (situation == 'I' ? random_.chance(0.4) : random_.chance(0.5));
            if (collected)
                l.collectedSeconds = l.markedSeconds + random_.between(600, 7200);
            else
                anyPending = true;
            // Remembers the last sample seen, collected or not, so a null pointer after the loop
            // means that the lot has no samples.
            lastPending = &l;
        }
        // Guarantees at least one pending sample in an inconsistent lot. If all were collected,
        // the last one loses its collection time; if there were none, a box is marked by hand and
        // left uncollected, the first box when the lot has fewer than three.
        if (situation == 'I' && !anyPending) {
            if (lastPending) {
                lastPending->collectedSeconds = -1;
            } else if (Label* l = n >= 3 ? freeLabel() : &labels_.front()) {
                l->sample = 'S';
                l->automatic = 0;
                l->markedSeconds = l->seconds + 600;
                l->markedBy = manualSampler();
            }
        }
    }

    const char* manualSampler() {
        return samplers_[static_cast<std::size_t>(random_.below(static_cast<int>(samplers_.size())))].c_str();
    }

    static std::int64_t productId(int index) { return 1001 + index; }
    // Ids stay distinct between companies for up to ten chambers each; an eleventh of company 1
    // would be 21, the first of company 2.
    static int chamberIdOf(int company, int chamber) { return company * 10 + chamber + 1; }

    sqlite3* db_;
    const DemoOptions& options_;
    Random random_;
    DemoSummary summary_;
    QDate firstLotDay_;
    // Indexed by day since firstLotDay_, then by company number minus one.
    std::vector<std::vector<int>> lotCounts_;
    std::vector<Insert*> statements_;
    // Emptied and refilled for each lot, so its memory is reused across the load.
    std::vector<Label> labels_;
    std::vector<std::string> samplers_;
    int todayRotation_ = 0;
    std::int64_t salesOrderId_ = 0;
    std::int64_t productionOrderId_ = 0;
    std::int64_t orderItemId_ = 0;
    std::int64_t lotId_ = 0;
    // Incremented before use like the other counters, so the first pre-label is 100001 and the
    // other sequences begin at 1.
    std::int64_t labelId_ = 100000;
    std::int64_t entryLotId_ = 0;
    std::int64_t productionId_ = 0;
};

} // namespace

// Runs before anything is written. The lower bounds also protect the arithmetic: planDays divides
// by lots per day times companies, and a lot needs at least one box because its last label is
// read. Zero lots are allowed.
void validateDemoOptions(const DemoOptions& options) {
    if (!options.today.isValid())
        throw std::invalid_argument("demonstration day is not a valid date");
    if (options.companies < 1 || options.companies > static_cast<int>(kCompanies.size()))
        throw std::invalid_argument("demonstration companies must be between 1 and 6");
    if (options.lots < 0 || options.labelsPerLot < 1 || options.lotsPerDay < 1)
        throw std::invalid_argument("demonstration lots, pre-labels per lot and lots per day out of range");
}

namespace {

// The weight-limit history of the demonstration: each lot whose limit was changed (its stamps set)
// has the change that set them, from a limit a little above or below the present one, with the
// produced weight of that moment, a workstation and mostly a reason.
constexpr const char* kDemoLimitHistory = R"SQL(
INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" (ID_HISTORICO, ID_LOTE_SEPARACAO, PESO_LIMITE_ANTERIOR,
    PESO_LIMITE_NOVO, PESO_PRODUZIDO, USUARIO, ESTACAO, DATA_ALTERACAO, MOTIVO)
SELECT row_number() OVER (ORDER BY DATA_ALTERACAO_PESO, ID_LOTE_SEPARACAO), ID_LOTE_SEPARACAO,
       max(PESO_LIMITE_LOTE + CASE ID_LOTE_SEPARACAO % 4 WHEN 0 THEN -100 WHEN 1 THEN 50 WHEN 2 THEN -50
                                                          ELSE 150 END, 0),
       PESO_LIMITE_LOTE, round(min(PESO_PRODUZIDO, PESO_LIMITE_LOTE) * 0.6, 3), USUARIO_ALTERACAO_PESO,
       'PCP-0' || (ID_LOTE_SEPARACAO % 3 + 1), DATA_ALTERACAO_PESO,
       CASE ID_LOTE_SEPARACAO % 4 WHEN 0 THEN 'Pedido do cliente ampliado'
                                  WHEN 1 THEN 'Ajuste à carga do contêiner'
                                  WHEN 2 THEN 'Correção de digitação' END
  FROM "TAVRO_PCP.LOTE_SEPARACAO"
 WHERE USUARIO_ALTERACAO_PESO IS NOT NULL AND DATA_ALTERACAO_PESO IS NOT NULL
)SQL";

} // namespace

DemoSummary generateDemo(sqlite3* adminDb, const DemoOptions& options) {
    validateDemoOptions(options);
    if (sessionUser(adminDb) != "SYS")
        throw std::runtime_error(
            "demonstration data is written by the administrator's connection (openAdmin)");
    if (countRows(adminDb, R"(SELECT COUNT(*) FROM "TAVRO_FIS.EMPRESA")") > 0)
        throw std::runtime_error(
            "demonstration data goes into a new database: this one already has companies");

    DemoSummary summary;
    {
        // A bulk load: no waiting for the disk between pages, a large page cache.
        PragmaScope synchronous(adminDb, "synchronous", "OFF");
        // A negative cache size is counted in KiB: 262144 KiB are 256 MiB.
        PragmaScope cache(adminDb, "cache_size", "-262144");
        // (temp_store stays as it is: changing it would drop the connection's private work tables.)
        // The rows are written parents first; checking every reference again would double the time.
        PragmaScope foreignKeys(adminDb, "foreign_keys", "OFF");
        // The administrator holds every right: the per-row rights check on new lots and pre-labels
        // is set aside for the load and back before anyone else can see the rows.
        LoadTransaction transaction(adminDb);
        // Dropping and recreating the triggers happens within the transaction. SQLite rolls back
        // schema changes too, so a failed load leaves them as they were.
        data::Connection::borrow(adminDb).exec(schema_sql::kDropInsertRightTriggers);
        dropInsertValueRules(adminDb); // the generator writes grams as kilograms of three decimals
        summary = Generator(adminDb, options).run();
        // Needs the finished lot rows. Variants follow from the lot id: lot 6 with a limit of 2500
        // has remainder 2 by four, so its former limit is 2450 with the typing-error reason, and
        // remainder 0 by three, so its workstation is PCP-01. Remainder 3 by four leaves the
        // reason NULL.
        data::Connection::borrow(adminDb).exec(kDemoLimitHistory);
        createInsertValueRules(adminDb);
        data::Connection::borrow(adminDb).exec(schema_sql::kInsertRightTriggers);
        transaction.commit();
        // Gathers the planner's statistics once the rows are committed, while the large cache is
        // still set; the limit bounds how many rows are examined per index.
        data::Connection::borrow(adminDb).exec("PRAGMA analysis_limit = 1000; ANALYZE");
    }

    // Runs after the block, when the load is committed and the former settings are restored. An
    // empty password leaves the role's password untouched.
    if (!options.rolePassword.empty())
        setRolePassword(adminDb, "TAVRO_USER", options.rolePassword);
    // A demonstration user who lists no companies is given all the generated ones, 1 to
    // options.companies.
    std::vector<int> everyCompany;
    for (int c = 1; c <= options.companies; ++c)
        everyCompany.push_back(c);
    for (const DemoUser& user : options.users)
        createUser(adminDb, user.user, user.password, user.fullName, user.rights,
                   user.companies.empty() ? everyCompany : user.companies);
    return summary;
}

} // namespace tavro::hostdb
