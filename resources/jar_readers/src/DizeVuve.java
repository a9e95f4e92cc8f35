import bookreader.Format;
import bookreader.ReaderMidlet;

/** Main class of the Tarnbook module's jars: string index starting with "0". */
public class DizeVuve extends ReaderMidlet {
    public DizeVuve() {
        super(Format.TARNBOOK);
    }
}
