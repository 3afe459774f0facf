#include "core/app_engine.h"

#include <QLabel>
#include <QVBoxLayout>

namespace varnek {

// The entry of the app. The command-line arguments reach it with the project but change
// nothing: the app starts the same way whatever it is given.
QWidget* buildRootView(AppEngine& engine)
{
    Q_UNUSED(engine);
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("varnekRootView"));
    auto* layout = new QVBoxLayout(root);
    auto* title = new QLabel(QStringLiteral("Varnek POS"), root);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    return root;
}

} // namespace varnek
