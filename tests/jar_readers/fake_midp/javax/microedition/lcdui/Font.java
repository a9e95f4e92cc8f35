package javax.microedition.lcdui;

/** Test double: 12 pixels high, ASCII 6 pixels wide, everything else 12. */
public final class Font {
    private static final Font DEFAULT = new Font();

    public static Font getDefaultFont() {
        return DEFAULT;
    }

    public int getHeight() {
        return 12;
    }

    public int charWidth(char ch) {
        return ch < 128 ? 6 : 12;
    }

    public int stringWidth(String s) {
        int w = 0;
        for (int i = 0; i < s.length(); i++) {
            w += charWidth(s.charAt(i));
        }
        return w;
    }
}
