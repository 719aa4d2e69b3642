#include "ReceiptDocumentStream.h"

#include <QDataStream>
#include <QIODevice>

namespace tillora {
namespace {

constexpr quint32 Magic = 0x54525031; // "TRP1"

void write(QDataStream& out, const ReceiptDocument::Row& row) {
    out << row.label << row.value << row.grey << row.bold;
}

void read(QDataStream& in, ReceiptDocument::Row& row) {
    in >> row.label >> row.value >> row.grey >> row.bold;
}

void write(QDataStream& out, const ReceiptDocument::Item& item) {
    out << item.name << item.amountText << item.detailText;
}

void read(QDataStream& in, ReceiptDocument::Item& item) {
    in >> item.name >> item.amountText >> item.detailText;
}

template <typename T> void write(QDataStream& out, const QList<T>& list) {
    out << static_cast<qint32>(list.size());
    for (const T& entry : list)
        write(out, entry);
}

// A count larger than what is left to read ends the reading, not the memory.
template <typename T> void read(QDataStream& in, QList<T>& list) {
    qint32 count = -1;
    in >> count;
    if (count < 0 || count > (1 << 16)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
        read(in, list.emplace_back());
}

} // namespace

QByteArray receiptDocumentBytes(const ReceiptDocument& receipt) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << Magic << receipt.banner << receipt.storeName << receipt.addressLines;
    write(out, receipt.details);
    write(out, receipt.items);
    write(out, receipt.totals);
    write(out, receipt.grandTotal);
    write(out, receipt.payment);
    out << receipt.footerLines;
    return bytes;
}

std::optional<ReceiptDocument> receiptDocumentFromBytes(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    in >> magic;
    if (magic != Magic)
        return std::nullopt;
    ReceiptDocument receipt;
    in >> receipt.banner >> receipt.storeName >> receipt.addressLines;
    read(in, receipt.details);
    read(in, receipt.items);
    read(in, receipt.totals);
    read(in, receipt.grandTotal);
    read(in, receipt.payment);
    in >> receipt.footerLines;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return receipt;
}

} // namespace tillora
