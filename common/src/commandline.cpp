#include "qv8t/common/commandline.h"

namespace qv8t::common {

std::optional<int> ParseOptions(QCommandLineParser& parser, const QStringList& args, const QCommandLineOption& help,
                                QTextStream& out, QTextStream& err) {
    if (!parser.parse(args)) {
        err << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(help)) {
        out << parser.helpText() << Qt::endl;
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "unexpected argument: " << parser.positionalArguments().first() << Qt::endl;
        return 2;
    }
    return std::nullopt;
}

}  // namespace qv8t::common
