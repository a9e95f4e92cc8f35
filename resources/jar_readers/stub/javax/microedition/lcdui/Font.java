package javax.microedition.lcdui;

public final class Font {
    public static final int STYLE_PLAIN = 0;
    public static final int STYLE_BOLD = 1;
    public static final int STYLE_ITALIC = 2;
    public static final int STYLE_UNDERLINED = 4;
    public static final int SIZE_SMALL = 8;
    public static final int SIZE_MEDIUM = 0;
    public static final int SIZE_LARGE = 16;
    public static final int FACE_SYSTEM = 0;
    public static final int FACE_MONOSPACE = 32;
    public static final int FACE_PROPORTIONAL = 64;
    private Font() {}
    public static native Font getDefaultFont();
    public static native Font getFont(int face, int style, int size);
    public native int getStyle();
    public native int getSize();
    public native int getFace();
    public native int getHeight();
    public native int getBaselinePosition();
    public native int charWidth(char ch);
    public native int charsWidth(char[] ch, int offset, int length);
    public native int stringWidth(String str);
    public native int substringWidth(String str, int offset, int len);
}
