#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "shared/widgets/modal_scrim.h"

namespace varnek {
namespace {

void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A modal dialog dims the window it belongs to for as long as it is open, over the whole
// window whatever its size; a dialog that does not block its window dims nothing.
TEST(ModalScrimTest, AModalDialogDimsItsWindowWhileItIsOpen)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ModalScrim scrim;

    auto* modal = new QDialog(&window);
    modal->open();
    settle();
    QWidget* layer = scrim.layerOver(&window);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), window.rect());
    window.resize(1000, 700);
    settle();
    EXPECT_EQ(layer->geometry(), window.rect());
    const QImage shot = window.grab().toImage();
    EXPECT_LT(shot.pixelColor(10, 10).lightness(),
              window.palette().color(QPalette::Window).lightness());

    modal->reject();
    settle();
    EXPECT_EQ(scrim.layerOver(&window), nullptr);

    // Shown again, and then deleted while open.
    modal->open();
    settle();
    EXPECT_NE(scrim.layerOver(&window), nullptr);
    delete modal;
    settle();
    EXPECT_EQ(scrim.layerOver(&window), nullptr);

    QDialog modeless(&window);
    modeless.show();
    settle();
    EXPECT_EQ(scrim.layerOver(&window), nullptr);
}

} // namespace
} // namespace varnek
