// A Qt 6 application on the QODBC plugin, doing what such applications do
// with their database: it reads a JSON list of steps on standard input and
// runs each through QSqlDatabase and QSqlQuery, printing one JSON line per
// step (what Qt answered, the rows read, Qt's error). The test that feeds it
// (qt_clients_test.py) decides what each answer must be.
//
// Steps: {"op": "open", "conn": NAME, "connect": CONNECTION-STRING or data
// source name, "user": ..., "password": ...} (both optional); "exec"
// with "sql"; "prepare" with "sql" and "bind" (a list for positional
// markers, an object for named placeholders); "transaction", "commit",
// "rollback", "tables", "record" and "primaryIndex" (with "table"), "close".
// A bound value is a JSON string, integer or double; {"null": "string"} or
// {"null": "int"} is a NULL of that type.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <cstdio>

namespace {

QJsonObject errorOf(const QSqlError& e) {
  return QJsonObject{{"native", e.nativeErrorCode()},
                     {"driver", e.driverText()},
                     {"database", e.databaseText()},
                     {"type", static_cast<int>(e.type())}};
}

QVariant boundValue(const QJsonValue& v) {
  if (v.isObject()) {
    const QString type = v.toObject().value("null").toString();
    if (type == "int") return QVariant(QMetaType::fromType<int>());
    return QVariant(QMetaType::fromType<QString>());
  }
  if (v.isDouble()) {
    const double d = v.toDouble();
    const auto i = static_cast<qint64>(d);
    if (static_cast<double>(i) == d && i >= INT32_MIN && i <= INT32_MAX) return QVariant(static_cast<int>(i));
    return QVariant(d);
  }
  return QVariant(v.toString());
}

// A value read back: its Qt type's name and the value, null as null.
QJsonArray readValue(const QVariant& v) {
  const QString type = QString::fromLatin1(v.metaType().name());
  if (v.isNull()) return QJsonArray{type, QJsonValue()};
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
      return QJsonArray{type, static_cast<double>(v.toLongLong())};
    case QMetaType::Double:
      return QJsonArray{type, v.toDouble()};
    case QMetaType::QByteArray:
      return QJsonArray{type, QString::fromLatin1(v.toByteArray().toHex())};
    default:
      return QJsonArray{type, v.toString()};
  }
}

QJsonObject queryResult(QSqlQuery& q, bool ok) {
  QJsonObject out{{"ok", ok}};
  if (!ok) {
    out["error"] = errorOf(q.lastError());
    return out;
  }
  if (q.isSelect()) {
    QJsonArray rows;
    while (q.next()) {
      QJsonArray row;
      for (int c = 0; c < q.record().count(); ++c) row.append(readValue(q.value(c)));
      rows.append(row);
    }
    out["rows"] = rows;
    if (q.lastError().isValid()) out["error"] = errorOf(q.lastError());
  } else {
    out["affected"] = q.numRowsAffected();
  }
  return out;
}

QJsonObject runStep(const QJsonObject& step) {
  const QString op = step.value("op").toString();
  const QString name = step.value("conn").toString();
  if (op == "open") {
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", name);
    db.setDatabaseName(step.value("connect").toString());
    if (step.contains("user")) db.setUserName(step.value("user").toString());
    if (step.contains("password")) db.setPassword(step.value("password").toString());
    const bool ok = db.open();
    QJsonObject out{{"ok", ok}};
    if (!ok) out["error"] = errorOf(db.lastError());
    return out;
  }
  QSqlDatabase db = QSqlDatabase::database(name, false);
  if (op == "close") {
    db.close();
    return QJsonObject{{"ok", true}};
  }
  if (op == "transaction" || op == "commit" || op == "rollback") {
    const bool ok = op == "transaction" ? db.transaction() : op == "commit" ? db.commit() : db.rollback();
    QJsonObject out{{"ok", ok}};
    if (!ok) out["error"] = errorOf(db.lastError());
    return out;
  }
  if (op == "tables") {
    QJsonArray names;
    for (const QString& t : db.tables(QSql::Tables)) names.append(t);
    return QJsonObject{{"ok", true}, {"tables", names}};
  }
  if (op == "record") {
    const QSqlRecord record = db.record(step.value("table").toString());
    QJsonArray fields;
    for (int i = 0; i < record.count(); ++i) {
      const QSqlField f = record.field(i);
      fields.append(QJsonObject{{"name", f.name()},
                                {"type", QString::fromLatin1(f.metaType().name())},
                                {"length", f.length()},
                                {"precision", f.precision()},
                                {"required", static_cast<int>(f.requiredStatus())}});
    }
    return QJsonObject{{"ok", true}, {"fields", fields}};
  }
  if (op == "primaryIndex") {
    const QSqlIndex index = db.primaryIndex(step.value("table").toString());
    QJsonArray fields;
    for (int i = 0; i < index.count(); ++i) fields.append(index.fieldName(i));
    return QJsonObject{{"ok", true}, {"name", index.name()}, {"fields", fields}};
  }
  QSqlQuery q(db);
  if (op == "exec") return queryResult(q, q.exec(step.value("sql").toString()));
  if (op == "prepare") {
    if (!q.prepare(step.value("sql").toString())) return queryResult(q, false);
    const QJsonValue bind = step.value("bind");
    if (bind.isArray()) {
      for (const QJsonValue& v : bind.toArray()) q.addBindValue(boundValue(v));
    } else {
      const QJsonObject named = bind.toObject();
      for (auto it = named.begin(); it != named.end(); ++it) q.bindValue(it.key(), boundValue(it.value()));
    }
    return queryResult(q, q.exec());
  }
  return QJsonObject{{"ok", false}, {"error", QJsonObject{{"driver", "unknown step " + op}}}};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) return 2;
  QJsonParseError parseError{};
  const QJsonDocument steps = QJsonDocument::fromJson(in.readAll(), &parseError);
  if (!steps.isArray()) {
    std::fprintf(stderr, "steps: %s\n", qPrintable(parseError.errorString()));
    return 2;
  }
  for (const QJsonValue& step : steps.array()) {
    const QByteArray line = QJsonDocument(runStep(step.toObject())).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  for (const QString& name : QSqlDatabase::connectionNames()) QSqlDatabase::removeDatabase(name);
  return 0;
}
