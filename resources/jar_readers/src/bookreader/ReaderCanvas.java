package bookreader;

import java.io.IOException;
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Font;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

/**
 * The reader's one screen: the cover (when the module has one), the contents, and a chapter
 * paged to the screen. Up/down (2/8) turn pages or move the mark, left/right (4/6) go to the
 * previous/next chapter or contents page, fire (5) opens the marked entry or goes back to the
 * contents.
 */
final class ReaderCanvas extends Canvas implements CommandListener {
    private static final int COVER = 0;
    private static final int CONTENTS = 1;
    private static final int TEXT = 2;
    private static final int MARGIN = 2;

    private final ReaderMidlet midlet;
    private final Book book;
    private final Image cover;
    private final Font font = Font.getDefaultFont();
    private final Command contentsCommand = new Command("目录", Command.BACK, 1);
    private final Command exitCommand = new Command("退出", Command.EXIT, 2);

    private int state;
    private String message;   // shown instead of the contents or the text when reading failed
    private int selected;     // the marked entry of the contents
    private int chapter;      // the entry shown
    private String text = "";
    private int[] lineStart = new int[64];
    private int[] lineEnd = new int[64];
    private int lineCount;
    private int firstLine;    // first line of the page shown

    ReaderCanvas(ReaderMidlet midlet, Book book, Image cover) {
        this.midlet = midlet;
        this.book = book;
        this.cover = cover;
        addCommand(contentsCommand);
        addCommand(exitCommand);
        setCommandListener(this);
        state = cover != null ? COVER : CONTENTS;
        try {
            book.open();
        } catch (IOException e) {
            message = "无法读取目录";
        } catch (OutOfMemoryError e) {
            message = "内存不足";
        }
    }

    public void commandAction(Command c, Displayable d) {
        if (c == exitCommand) {
            midlet.exit();
            return;
        }
        showContents();
        repaint();
    }

    protected void keyPressed(int keyCode) {
        int action = actionOf(keyCode);
        if (state == COVER) {
            showContents();
        } else if (state == CONTENTS) {
            contentsKey(action);
        } else {
            textKey(action);
        }
        repaint();
    }

    protected void keyRepeated(int keyCode) {
        keyPressed(keyCode);
    }

    private int actionOf(int keyCode) {
        switch (keyCode) {
            case KEY_NUM2: return UP;
            case KEY_NUM8: return DOWN;
            case KEY_NUM4: return LEFT;
            case KEY_NUM6: return RIGHT;
            case KEY_NUM5: return FIRE;
            default:
                try {
                    return getGameAction(keyCode);
                } catch (IllegalArgumentException e) {
                    return 0;
                }
        }
    }

    private void contentsKey(int action) {
        int count = book.size();
        if (count == 0) {
            return;
        }
        if (action == UP) {
            selected = (selected + count - 1) % count;
        } else if (action == DOWN) {
            selected = (selected + 1) % count;
        } else if (action == LEFT) {
            selected = Math.max(0, selected - rows());
        } else if (action == RIGHT) {
            selected = Math.min(count - 1, selected + rows());
        } else if (action == FIRE) {
            openChapter(selected, false);
        }
    }

    private void textKey(int action) {
        if (action == DOWN) {
            if (firstLine + rows() < lineCount) {
                firstLine += rows();
            } else if (chapter + 1 < book.size()) {
                openChapter(chapter + 1, false);
            }
        } else if (action == UP) {
            if (firstLine > 0) {
                firstLine = Math.max(0, firstLine - rows());
            } else if (chapter > 0) {
                openChapter(chapter - 1, true);
            }
        } else if (action == RIGHT && chapter + 1 < book.size()) {
            openChapter(chapter + 1, false);
        } else if (action == LEFT && chapter > 0) {
            openChapter(chapter - 1, false);
        } else if (action == FIRE) {
            showContents();
        }
    }

    private void showContents() {
        if (state == TEXT) {
            text = "";
            lineCount = 0;
            message = null;
        }
        state = CONTENTS;
    }

    /** Shows entry index from its first page, or from its last one when atEnd. */
    private void openChapter(int index, boolean atEnd) {
        state = TEXT;
        chapter = index;
        selected = index;
        message = null;
        text = "";
        lineCount = 0;
        try {
            text = book.text(index);
        } catch (IOException e) {
            message = "无法读取本章";
        } catch (OutOfMemoryError e) {
            message = "内存不足";
        }
        layout();
        firstLine = atEnd && lineCount > 0 ? (lineCount - 1) / rows() * rows() : 0;
    }

    /** Breaks the text into screen lines at line ends and where the next character would not fit. */
    private void layout() {
        int width = getWidth() - 2 * MARGIN;
        int start = 0;
        int used = 0;
        int length = text.length();
        for (int i = 0; i < length; i++) {
            char c = text.charAt(i);
            if (c == '\n') {
                addLine(start, i);
                start = i + 1;
                used = 0;
            } else if (c != '\r') {
                int w = font.charWidth(c);
                if (used + w > width && i > start) {
                    addLine(start, i);
                    start = i;
                    used = 0;
                }
                used += w;
            }
        }
        if (start < length) {
            addLine(start, length);
        }
    }

    private void addLine(int start, int end) {
        while (end > start && text.charAt(end - 1) == '\r') {
            end--;
        }
        if (lineCount == lineStart.length) {
            lineStart = grow(lineStart);
            lineEnd = grow(lineEnd);
        }
        lineStart[lineCount] = start;
        lineEnd[lineCount] = end;
        lineCount++;
    }

    private static int[] grow(int[] old) {
        int[] bigger = new int[old.length * 2];
        System.arraycopy(old, 0, bigger, 0, old.length);
        return bigger;
    }

    /** Text rows below the heading row. */
    private int rows() {
        return Math.max(1, (getHeight() - MARGIN) / font.getHeight() - 1);
    }

    protected void paint(Graphics g) {
        int width = getWidth();
        int height = getHeight();
        int rowHeight = font.getHeight();
        g.setColor(0xFFFFFF);
        g.fillRect(0, 0, width, height);
        g.setFont(font);
        if (state == COVER) {
            g.drawImage(cover, width / 2, height / 2, Graphics.HCENTER | Graphics.VCENTER);
            return;
        }
        g.setColor(0x3366CC);
        g.fillRect(0, 0, width, rowHeight + MARGIN);
        g.setColor(0xFFFFFF);
        int y = MARGIN / 2;
        int top = MARGIN + rowHeight;
        if (state == CONTENTS) {
            g.drawString("目录", MARGIN, y, Graphics.TOP | Graphics.LEFT);
            g.setColor(0);
            if (message != null) {
                g.drawString(message, MARGIN, top, Graphics.TOP | Graphics.LEFT);
                return;
            }
            int first = selected - selected % rows();
            for (int i = first; i < book.size() && i < first + rows(); i++) {
                int rowY = top + (i - first) * rowHeight;
                if (i == selected) {
                    g.setColor(0x3366CC);
                    g.fillRect(0, rowY, width, rowHeight);
                    g.setColor(0xFFFFFF);
                }
                g.drawString(book.chapter(i).title, MARGIN, rowY, Graphics.TOP | Graphics.LEFT);
                g.setColor(0);
            }
            return;
        }
        String pages = new StringBuffer().append(firstLine / rows() + 1).append('/')
                .append(Math.max(1, (lineCount + rows() - 1) / rows())).toString();
        g.drawString(pages, width - MARGIN, y, Graphics.TOP | Graphics.RIGHT);
        g.setClip(0, 0, width - MARGIN - font.stringWidth(pages) - MARGIN, rowHeight + MARGIN);
        g.drawString(book.chapter(chapter).title, MARGIN, y, Graphics.TOP | Graphics.LEFT);
        g.setClip(0, 0, width, height);
        g.setColor(0);
        if (message != null) {
            g.drawString(message, MARGIN, top, Graphics.TOP | Graphics.LEFT);
            return;
        }
        for (int i = firstLine; i < lineCount && i < firstLine + rows(); i++) {
            g.drawSubstring(text, lineStart[i], lineEnd[i] - lineStart[i], MARGIN,
                    top + (i - firstLine) * rowHeight, Graphics.TOP | Graphics.LEFT);
        }
    }
}
