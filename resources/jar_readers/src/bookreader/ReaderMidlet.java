package bookreader;

import java.io.IOException;
import java.io.InputStream;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Image;
import javax.microedition.midlet.MIDlet;

/** The reader program; each module's main class is a subclass that names its format. */
public abstract class ReaderMidlet extends MIDlet implements EntrySource {
    private final Format format;
    private ReaderCanvas canvas;

    protected ReaderMidlet(Format format) {
        this.format = format;
    }

    protected void startApp() {
        if (canvas == null) {
            canvas = new ReaderCanvas(this, newBook(), loadCover());
        }
        Display.getDisplay(this).setCurrent(canvas);
    }

    /** The book of this jar, read in this module's format (not yet opened). */
    public Book newBook() {
        return new Book(this, format);
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }

    /** Entries are resources of this jar. */
    public InputStream open(String name) {
        return getClass().getResourceAsStream(new StringBuffer("/").append(name).toString());
    }

    void exit() {
        destroyApp(true);
        notifyDestroyed();
    }

    private Image loadCover() {
        if (format.cover == null) {
            return null;
        }
        try {
            return Image.createImage(format.cover);
        } catch (IOException e) {
            return null;
        }
    }
}
